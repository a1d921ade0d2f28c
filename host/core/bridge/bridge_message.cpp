/*
 * Parses the JSON text a page posts through the bridge into a token plus one BridgeMessage
 * variant. It also builds the two scripts the host runs in a page. The bridge script defines
 * window.plovaHost and tags each invoke, emit or autostart message with the page's token. The
 * delivery script hands a host event to listeners registered through plovaHost.listen. Parsing
 * never throws on bad input; it returns a MalformedMessage whose text can be shown to the page.
 */
#include "core/bridge/bridge_message.hpp"

#include <algorithm>

#include "core/app_identity.hpp"
#include "core/commands/command_table.hpp"

namespace plova {
namespace {

MalformedMessage malformed(std::string text) { return MalformedMessage{std::move(text)}; }

// Dispatches on "kind"; every refusal is returned as a MalformedMessage, never thrown.
BridgeMessage parse_body(const nlohmann::json& message) {
  auto kind = message.find("kind");
  if (kind == message.end() || !kind->is_string()) return malformed("The host call has no kind.");
  const auto& k = kind->get_ref<const std::string&>();
  if (k == "invoke") {
    auto command = message.find("command");
    if (command == message.end() || !command->is_string())
      return malformed("A command name must be a string.");
    auto args = message.find("args");
    // A missing args becomes an empty object, the same default the script sends; args of any JSON
    // type pass through unchecked here.
    return InvokeMessage{command->get<std::string>(), args == message.end() ? nlohmann::json::object() : *args};
  }
  if (k == "emit") {
    auto event = message.find("event");
    if (event == message.end() || !event->is_string() || !is_valid_event_name(event->get_ref<const std::string&>()))
      return malformed("An event name must be a short word of letters, digits and - / : _.");
    auto payload = message.find("payload");
    // A missing payload becomes JSON null, matching the script's default for undefined.
    return EmitMessage{event->get<std::string>(), payload == message.end() ? nlohmann::json(nullptr) : *payload};
  }
  if (k == "autostart") {
    // An absent op reads as an empty string, which matches none of the three operations and is
    // refused.
    auto op = message.value("op", std::string());
    if (op == "is_enabled") return AutostartMessage{kAutostartIsEnabled};
    if (op == "enable") return AutostartMessage{kAutostartEnable};
    if (op == "disable") return AutostartMessage{kAutostartDisable};
    return malformed("The start-at-login service has no such operation.");
  }
  return malformed("The host call has an unknown kind.");
}

}  // namespace

ParsedBridgeMessage parse_bridge_message(std::string_view text) {
  // With exceptions off, bad JSON yields a discarded value, which is not an object and so takes
  // the malformed branch.
  auto json = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!json.is_object()) return {{}, malformed("The host call is not a JSON object.")};
  ParsedBridgeMessage parsed;
  // A missing or non-string token leaves the field empty; the body is still parsed.
  if (auto token = json.find("token"); token != json.end() && token->is_string())
    parsed.token = token->get<std::string>();
  parsed.message = parse_body(json);
  return parsed;
}

bool is_valid_event_name(std::string_view name) {
  // Names are 1 to 128 bytes, ASCII letters, digits and - / : _ only; "user:a/b" passes, while "a
  // b" and "é" fail.
  if (name.empty() || name.size() > 128) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '/' ||
           c == ':' || c == '_';
  });
}

std::string bridge_script(const BridgeIdentity& identity) {
  // The constants are serialized with dump, so label and token enter the script as escaped JSON
  // literals rather than raw text.
  const nlohmann::json constants = {
      {"label", identity.label},
      {"token", identity.token},
      {"app", {{"name", kProductName}, {"version", kVersion}, {"identifier", kAppIdentifier}}},
  };
  // The script keeps every reference it needs from the moment it runs (before any page
  // script), so a page that later replaces JSON or Promise cannot bend the transport.
  static constexpr std::string_view kBody = R"JS(
  if (window.top !== window) return;
  const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.plova;
  if (!channel) return;
  const post = channel.postMessage.bind(channel);
  const stringify = JSON.stringify, parse = JSON.parse;
  const freeze = Object.freeze, defineProperty = Object.defineProperty;
  const listeners = new Map();
  const send = (message) => {
    message.token = constants.token;
    let text;
    try { text = stringify(message); } catch (e) { return Promise.reject(new Error("The arguments can't be sent to plova.")); }
    return post(text).then(
      (answer) => (typeof answer === "string" && answer.length ? parse(answer) : null),
      (failure) => { throw new Error(typeof failure === "string" ? failure : (failure && failure.message) || String(failure)); });
  };
  const host = {
    label: constants.label,
    app: freeze(constants.app),
    invoke(command, args) { return send({ kind: "invoke", command, args: args === undefined ? {} : args }); },
    listen(event, handler) {
      let set = listeners.get(event);
      if (!set) listeners.set(event, (set = new Set()));
      const entry = (payload) => handler(payload);
      set.add(entry);
      return () => { set.delete(entry); };
    },
    emit(event, payload) { return send({ kind: "emit", event, payload: payload === undefined ? null : payload }).then(() => undefined); },
    autostart: freeze({
      isEnabled() { return send({ kind: "autostart", op: "is_enabled" }); },
      enable() { return send({ kind: "autostart", op: "enable" }).then(() => undefined); },
      disable() { return send({ kind: "autostart", op: "disable" }).then(() => undefined); },
    }),
  };
  defineProperty(window, "plovaHost", { value: freeze(host), writable: false, configurable: false, enumerable: true });
  defineProperty(window, "__plovaHostDeliver", {
    value: (event, payload) => {
      const set = listeners.get(event);
      if (!set) return;
      for (const handler of [...set]) {
        try { handler(payload); } catch (e) { console.error(e); }
      }
    },
    writable: false, configurable: false, enumerable: false,
  });
)JS";
  // The arrow-function wrapper makes kBody's early returns legal and keeps its locals out of the
  // page's scope.
  return "(() => {\n  const constants = " + constants.dump() + ";" + std::string(kBody) + "})();\n";
}

std::string event_delivery_script(std::string_view event, const nlohmann::json& payload) {
  // The event name goes through dump to become a quoted string literal; the guard turns the call
  // into a no-op where the bridge script never ran.
  return "window.__plovaHostDeliver && window.__plovaHostDeliver(" + nlohmann::json(std::string(event)).dump() +
         ", " + payload.dump() + ");";
}

}  // namespace plova
