/*
 * Tests the bridge router, the injected bridge script, the app origin check and chat window
 * labels. The router takes a JSON text message from a web view and checks the caller's token and
 * page origin. It then either dispatches an invoke to the command registry or relays an emit to
 * the event sink. Each router test builds a fresh RouterFixture, so recorded callers and events
 * start empty.
 */
#include <gtest/gtest.h>

#include "core/app_origin.hpp"
#include "core/bridge/bridge_message.hpp"
#include "core/bridge/bridge_router.hpp"
#include "core/commands/command_table.hpp"
#include "core/window_label.hpp"
#include "fakes.hpp"

namespace plova {
namespace {

using nlohmann::json;

// Wires a registry holding the host's declared commands to a router and a recording event sink.
// Only launched_hidden is bound, and it records the caller label it was handed.
struct RouterFixture {
  RouterFixture() {
    declare_host_commands(registry);
    // Recording c.caller shows which label the router passed on; returning false still counts as a
    // successful answer.
    registry.bind_sync("launched_hidden", [this](const CommandCall& c) -> json {
      callers.push_back(c.caller);
      return false;
    });
  }
  // Serializes the message to text and feeds it to the router. The result starts as a failure, so
  // a router that never answers before handle returns shows as "no answer".
  CommandResult send(const BridgeCaller& caller, const json& message) {
    CommandResult out = CommandResult::failure("no answer");
    router.handle(caller, message.dump(), [&](CommandResult r) { out = std::move(r); });
    return out;
  }
  CommandRegistry registry;
  testing::RecordingEvents events;
  // Declared after registry and events so both exist when the router is built, since members
  // initialize in declaration order.
  BridgeRouter router{registry, events};
  std::vector<std::string> callers;
};

// The three fields are the window label, the expected top frame token and the page URI, going by
// how the tests vary them.
const BridgeCaller kChat{"chat-ann", "tok-1", "plova://app/index.html"};

// The message claims label "main", but the handler must see the caller's own label "chat-ann", so
// a page cannot act as another window.
TEST(BridgeRouter, CallerLabelComesFromTheRegistryNotTheMessage) {
  RouterFixture f;
  auto r = f.send(kChat, {{"token", "tok-1"}, {"kind", "invoke"}, {"command", "launched_hidden"}, {"label", "main"}});
  EXPECT_TRUE(r.ok) << r.error;
  EXPECT_EQ(f.callers, std::vector<std::string>{"chat-ann"});
}

TEST(BridgeRouter, RefusesCallsWithoutTheTopFrameTokenOrFromAnotherOrigin) {
  RouterFixture f;
  const json call = {{"kind", "invoke"}, {"command", "launched_hidden"}};
  json wrong_token = call;
  wrong_token["token"] = "guess";
  json right = call;
  right["token"] = "tok-1";
  EXPECT_EQ(f.send(kChat, call).error, kForeignCallerText);
  EXPECT_EQ(f.send(kChat, wrong_token).error, kForeignCallerText);
  // Each URI lacks or only resembles the app origin; is_app_uri accepts only the exact private
  // origin followed by a slash.
  for (const char* uri : {"https://evil.example/", "plova://app.evil/index.html", "plova://appx/", "about:blank", ""}) {
    EXPECT_EQ(f.send({"main", "tok-1", uri}, right).error, kForeignCallerText) << uri;
  }
  // An empty token matching an empty expected token is still refused, so an unset token never
  // admits a call.
  EXPECT_EQ(f.send({"main", "", "plova://app/"}, {{"kind", "invoke"}, {"command", "launched_hidden"}, {"token", ""}}).error,
            kForeignCallerText);
  // No refused call reached the handler.
  EXPECT_TRUE(f.callers.empty());
}

TEST(BridgeRouter, EmitRelaysToEveryWindow) {
  RouterFixture f;
  auto r = f.send(kChat, {{"token", "tok-1"}, {"kind", "emit"}, {"event", "chat-state"}, {"payload", {{"a", 1}}}});
  EXPECT_TRUE(r.ok);
  ASSERT_EQ(f.events.sent.size(), 1u);
  EXPECT_EQ(f.events.sent[0], (testing::SentEvent{"*", "chat-state", {{"a", 1}}}));
  // An event name with a space and "!" is refused, and the sent count stays at one.
  EXPECT_FALSE(f.send(kChat, {{"token", "tok-1"}, {"kind", "emit"}, {"event", "bad name!"}}).ok);
  EXPECT_EQ(f.events.sent.size(), 1u);
}

TEST(BridgeRouter, MalformedMessagesAreRefusedWithAText) {
  RouterFixture f;
  // Cases: a missing kind, a missing command, a non-string command, an unknown autostart op and an
  // unknown kind.
  for (const json& m : {json{{"token", "tok-1"}}, json{{"token", "tok-1"}, {"kind", "invoke"}},
                        json{{"token", "tok-1"}, {"kind", "invoke"}, {"command", 3}},
                        json{{"token", "tok-1"}, {"kind", "autostart"}, {"op", "nope"}},
                        json{{"token", "tok-1"}, {"kind", "teleport"}}}) {
    auto r = f.send(kChat, m);
    EXPECT_FALSE(r.ok) << m;
    EXPECT_FALSE(r.error.empty());
  }
  CommandResult r = CommandResult::success();
  // Text that isn't JSON must still be answered. r starts as a success, so only a real failure
  // answer passes.
  f.router.handle(kChat, "not json", [&](CommandResult x) { r = x; });
  EXPECT_FALSE(r.ok);
}

TEST(BridgeScript, CarriesLabelTokenAndIdentityAsData) {
  // Quotes and "</script>" in the label and token must come out JSON-escaped, so they stay data
  // instead of ending a string or the script tag.
  const auto script = bridge_script({"chat-a\"b", "tok\"</script>"});
  EXPECT_NE(script.find(R"("label":"chat-a\"b")"), std::string::npos);
  EXPECT_NE(script.find(R"("token":"tok\"</script>")"), std::string::npos);
  EXPECT_NE(script.find(R"("identifier":"com.quorlbyzeph.messenger")"), std::string::npos);
  // The page hook is called only if it is defined, with the event name and payload passed as JSON
  // strings.
  EXPECT_EQ(event_delivery_script("session-updated", "x\"y"),
            R"(window.__plovaHostDeliver && window.__plovaHostDeliver("session-updated", "x\"y");)");
}

TEST(AppOrigin, OnlyAddressesInsideThePrivateOrigin) {
  EXPECT_TRUE(is_app_uri("plova://app/"));
  EXPECT_TRUE(is_app_uri("plova://app/index.html?x"));
  // Without the trailing slash the origin is not matched.
  EXPECT_FALSE(is_app_uri("plova://app"));
  EXPECT_FALSE(is_app_uri("plova://application/"));
  EXPECT_FALSE(is_app_uri("https://app/"));
}

TEST(WindowLabel, ChatLabelsCarryAValidFriendId) {
  EXPECT_EQ(chat_label("ab-1"), "chat-ab-1");
  EXPECT_EQ(friend_id_of_label("chat-ab-1"), "ab-1");
  // Friend ids may be up to 64 characters; 65 characters, an empty id or an underscore gives
  // nullopt.
  EXPECT_EQ(friend_id_of_label("chat-" + std::string(64, 'a')), std::string(64, 'a'));
  EXPECT_EQ(friend_id_of_label("chat-" + std::string(65, 'a')), std::nullopt);
  EXPECT_EQ(friend_id_of_label("chat-"), std::nullopt);
  EXPECT_EQ(friend_id_of_label("chat-a_b"), std::nullopt);
  EXPECT_EQ(friend_id_of_label("main"), std::nullopt);
}

}  // namespace
}  // namespace plova
