/*
 * Tests the host command table and registry. declare_host_commands names every protocol command
 * with its argument rules, and dispatch validates a call's arguments before the bound handler
 * runs, answering exactly once. RecordingTable binds every declared name to a recorder, so a test
 * can tell a refused call from a handled one. Further tests cover scope, handler exceptions, late
 * and repeated replies, and binding mistakes that throw during setup.
 */
#include <gtest/gtest.h>

#include "core/commands/command_table.hpp"
#include "core/host_error.hpp"
#include "fakes.hpp"

namespace plova {
namespace {

using nlohmann::json;
using testing::call;

// Every command of the protocol bound to a handler that records that it ran, so a refused
// call can be told apart from a handled one.
struct RecordingTable {
  // Every declared name is bound before any dispatch; without a binding the registry would answer
  // with the not-available text instead.
  RecordingTable() {
    declare_host_commands(registry);
    // The names include the bridge-scoped autostart commands, which the bridge scope test needs to
    // get an ok answer.
    for (const auto& name : registry.declared_names()) {
      registry.bind_sync(name, [this](const CommandCall& c) -> json {
        ran.push_back(c.command);
        return "ran";
      });
    }
  }
  CommandRegistry registry;
  std::vector<std::string> ran;
};

TEST(CommandTable, DeclaresEveryCommandOfTheProtocol) {
  CommandRegistry registry;
  declare_host_commands(registry);
  for (const char* name : {"set_close_to_tray", "notify", "nudge_window", "set_layout", "share_session",
                           "shared_session", "request_session_refresh", "open_chat_window", "close_chat_windows",
                           "show_online_popup", "set_unread", "popup_card", "popup_clicked", "close_popup",
                           "open_download_page", "open_link", "show_main", "forget_login", "save_login",
                           "saved_login", "install_update", "launched_hidden"}) {
    EXPECT_TRUE(registry.is_declared(name)) << name;
  }
}

TEST(CommandTable, WellFormedCallsReachTheirHandler) {
  // These calls show that extra arguments are accepted and a null argument value means no
  // arguments. They also show that session may be null or a string, and count may reach
  // 4294967295, the top of the unsigned 32-bit range.
  const std::pair<const char*, json> calls[] = {
      {"set_close_to_tray", {{"enabled", false}}},
      {"notify", {{"title", "t"}, {"body", "b"}, {"target", "{}"}}},
      {"set_layout", {{"mode", "conversation"}}},
      {"share_session", {{"session", nullptr}}},
      {"share_session", {{"session", "{\"a\":1}"}}},
      {"shared_session", json::object()},
      {"shared_session", nullptr},  // no arguments at all
      {"open_chat_window", {{"friendId", "abc"}, {"title", "Ann"}, {"extra", 1}}},
      {"set_unread", {{"count", 0}}},
      {"set_unread", {{"count", 4294967295u}}},
      {"save_login", {{"email", "a@b.c"}, {"password", "p"}}},
  };
  for (const auto& [name, args] : calls) {
    // A fresh table per call, so ran holds only this call's name.
    RecordingTable t;
    auto result = call(t.registry, name, args);
    EXPECT_TRUE(result.ok) << name << " " << args << ": " << result.error;
    EXPECT_EQ(t.ran, std::vector<std::string>{name});
  }
}

TEST(CommandTable, MalformedCallsAreRefusedWithATextAndChangeNothing) {
  struct Case {
    const char* command;
    json args;
    const char* text;
  };
  // Each text is a substring that must appear in the error. Argument names are case sensitive, as
  // the friendid case shows.
  const Case cases[] = {
      {"set_unread", {{"count", -1}}, "The argument count of set_unread must be a whole number from 0 to 4294967295."},
      {"set_unread", {{"count", 2.5}}, "must be a whole number"},
      {"set_unread", {{"count", 3.0}}, "must be a whole number"},
      {"set_unread", {{"count", 4294967296u}}, "must be a whole number"},
      {"set_unread", {{"count", "3"}}, "must be a whole number"},
      {"set_unread", json::object(), "The command set_unread needs the argument count."},
      {"set_close_to_tray", {{"enabled", 1}}, "must be true or false"},
      {"set_layout", {{"mode", 2}}, "The argument mode of set_layout must be a string."},
      {"share_session", json::object(), "needs the argument session"},
      {"share_session", {{"session", 5}}, "must be a string or null"},
      {"open_chat_window", {{"friendid", "abc"}, {"title", "Ann"}}, "needs the argument friendId"},
      {"open_chat_window", {{"friendId", "abc"}, {"title", nullptr}}, "title of open_chat_window must be a string"},
      {"open_link", {{"url", json::array({"https://a.b"})}}, "must be a string"},
      {"notify", {{"title", "t"}, {"body", "b"}}, "needs the argument target"},
      {"show_main", json::array(), "must be a JSON object"},
      {"no_such_command", json::object(), "plova has no command named \"no_such_command\"."},
      {"autostart:enable", json::object(), "has no command named"},
  };
  for (const auto& c : cases) {
    RecordingTable t;
    auto result = call(t.registry, c.command, c.args);
    EXPECT_FALSE(result.ok) << c.command << " " << c.args;
    EXPECT_NE(result.error.find(c.text), std::string::npos) << result.error;
    // No refused call runs its handler.
    EXPECT_TRUE(t.ran.empty()) << c.command << " " << c.args;
  }
}

TEST(CommandRegistry, UnboundCommandsSayTheyAreNotAvailable) {
  CommandRegistry registry;
  declare_host_commands(registry);
  auto result = call(registry, "open_chat_window", {{"friendId", "a"}, {"title", "A"}});
  EXPECT_FALSE(result.ok);
  // Declared but unbound gives the not-available text, which differs from the unknown-command
  // text.
  EXPECT_EQ(result.error, not_available_text("open_chat_window"));
}

TEST(CommandRegistry, BridgeScopedCommandsAreOnlyReachedThroughTheBridge) {
  RecordingTable t;
  int answers = 0;
  // Only CommandScope::Bridge reaches bridge-scoped commands.
  t.registry.dispatch({kAutostartIsEnabled, "main", nullptr}, [&](CommandResult r) {
    EXPECT_TRUE(r.ok);
    ++answers;
  }, CommandScope::Bridge);
  // The reverse also holds: a public command is refused in bridge scope.
  t.registry.dispatch({"show_main", "main", nullptr}, [&](CommandResult r) {
    EXPECT_FALSE(r.ok) << "public commands are not bridge services";
    ++answers;
  }, CommandScope::Bridge);
  EXPECT_EQ(answers, 2);
}

TEST(CommandRegistry, HandlerFailuresAnswerOnceWithTheirText) {
  CommandRegistry registry;
  registry.declare({"fails", {}});
  registry.declare({"crashes", {}});
  registry.declare({"answers_then_throws", {}});
  registry.declare({"later", {}});
  // A HostError's message becomes the caller's error text unchanged.
  registry.bind_sync("fails", [](const CommandCall&) -> json { throw HostError("Not allowed here."); });
  // Other exception types still produce a failure answer; no particular text is checked.
  registry.bind_sync("crashes", [](const CommandCall&) -> json { throw std::out_of_range("x"); });
  // The throw after the reply must not cause a second answer, which call would report as "answered
  // 2 times".
  registry.bind("answers_then_throws", [](const CommandCall&, CommandReply reply) {
    reply(CommandResult::success(1));
    throw HostError("late");
  });
  CommandReply kept;
  // Keeps the reply so it can be invoked after dispatch has returned.
  registry.bind("later", [&](const CommandCall&, CommandReply reply) { kept = reply; });

  EXPECT_EQ(call(registry, "fails", nullptr).error, "Not allowed here.");
  EXPECT_FALSE(call(registry, "crashes", nullptr).ok);
  auto once = call(registry, "answers_then_throws", nullptr);
  EXPECT_TRUE(once.ok) << once.error;

  std::vector<CommandResult> answers;
  registry.dispatch({"later", "main", nullptr}, [&](CommandResult r) { answers.push_back(r); });
  EXPECT_TRUE(answers.empty());
  kept(CommandResult::success("done"));
  // A second use of the same reply is dropped; only the first answer is delivered.
  kept(CommandResult::success("again"));
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].value, "done");
}

TEST(CommandRegistry, BindingMistakesShowAtStartup) {
  CommandRegistry registry;
  declare_host_commands(registry);
  // Binding an undeclared name, binding a name twice and declaring a name twice all throw
  // logic_error during setup rather than failing a later call.
  EXPECT_THROW(registry.bind("not_declared", nullptr), std::logic_error);
  registry.bind_sync("show_main", [](const CommandCall&) -> json { return nullptr; });
  EXPECT_THROW(registry.bind_sync("show_main", [](const CommandCall&) -> json { return nullptr; }),
               std::logic_error);
  EXPECT_THROW(registry.declare({"show_main", {}}), std::logic_error);
}

}  // namespace
}  // namespace plova
