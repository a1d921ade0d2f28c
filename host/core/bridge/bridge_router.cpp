/*
 * Checks that a bridge message comes from the app's own page and carries that window's token. It
 * then hands the message to the command registry or the event sink, according to its parsed kind.
 * Every path answers through reply exactly once, either directly or through dispatch.
 */
#include "core/bridge/bridge_router.hpp"

#include "core/app_origin.hpp"
#include "core/bridge/bridge_message.hpp"

namespace plova {
namespace {

template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};

}  // namespace

void BridgeRouter::handle(const BridgeCaller& caller, std::string_view message_text, CommandReply reply) const {
  auto parsed = parse_bridge_message(message_text);
  // The call is refused when the page fails is_app_uri or when no token was issued, so an empty
  // message token can never match. It is also refused when the two tokens differ.
  if (!is_app_uri(caller.page_uri) || caller.expected_token.empty() || parsed.token != caller.expected_token) {
    reply(CommandResult::failure(kForeignCallerText));
    return;
  }
  std::visit(Overloaded{
                 [&](InvokeMessage& m) {
                   registry_.dispatch({m.command, caller.label, std::move(m.args)}, reply, CommandScope::Public);
                 },
                 [&](EmitMessage& m) {
                   events_.emit_to_all(m.event, m.payload);
                   // An emit succeeds at once; whether any window received it is not reported.
                   reply(CommandResult::success());
                 },
                 [&](AutostartMessage& m) {
                   // Autostart services are dispatched in Bridge scope with an empty object as
                   // arguments, so invoke can never reach them.
                   registry_.dispatch({m.command, caller.label, nlohmann::json::object()}, reply, CommandScope::Bridge);
                 },
                 [&](MalformedMessage& m) { reply(CommandResult::failure(m.error)); },
             },
             parsed.message);
}

}  // namespace plova
