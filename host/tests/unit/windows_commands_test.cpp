/*
 * Tests the window commands: the session relay between windows, chat window creation and
 * placement, and the online popup and its card. It also covers the nudge with its attention
 * request and shake, and the list/conversation layout switch. WindowsFixture binds them all to
 * fakes that write one shared Journal of actions. Its FakeMainWindow fields set the main window's
 * state and record moves and resizes. The Shaker runs shake work through a runner and pauses
 * through a callback, so tests can hold a shake back or count its pauses.
 */
#include <gtest/gtest.h>

#include "core/commands/command_table.hpp"
#include "core/windows/window_commands.hpp"
#include "windows_fakes.hpp"

namespace plova {
namespace {

using nlohmann::json;
using testing::call;
using testing::Journal;

// The window commands bound to recording fakes. Shakes run inline, without sleeping, unless
// a test holds them back to start one while another is running.
struct WindowsFixture {
  WindowsFixture() {
    declare_host_commands(registry);
    bind_window_commands(registry, {state, events, main_window, chats, popup, main_ops, shaker});
  }
  Journal journal;
  HostState state;
  testing::JournalEvents events{journal};
  testing::JournalMainWindow main_window{journal};
  testing::FakeChats chats{journal};
  testing::FakePopup popup{journal};
  // Tests set its fields before a call to choose the main window's state, then read back the
  // attention requests, moves and resizes it recorded.
  std::shared_ptr<testing::FakeMainWindow> main_ops = std::make_shared<testing::FakeMainWindow>();
  std::vector<std::function<void()>> held_shakes;
  bool hold_shakes = false;
  int sleeps = 0;
  // With hold_shakes set, shake work is queued in held_shakes instead of run, and the shaker stays
  // marked running until a test runs it.
  Shaker shaker{[this](std::function<void()> work) {
                  if (hold_shakes)
                    held_shakes.push_back(std::move(work));
                  else
                    work();
                },
                [this](std::chrono::milliseconds d) {
                  // Every pause between shake steps must be 45 ms.
                  EXPECT_EQ(d.count(), 45);
                  ++sleeps;
                }};
  CommandRegistry registry;
};

TEST(SessionRelay, SignOutAnnouncesFirstThenClosesEveryChatWindow) {
  WindowsFixture f;
  for (const char* id : {"a", "b", "c"}) call(f.registry, "open_chat_window", {{"friendId", id}, {"title", id}});
  // Cleared so the journal holds only the session calls that follow.
  f.journal.clear();

  EXPECT_EQ(call(f.registry, "share_session", {{"session", "{\"t\":1}"}}).value, nullptr);
  EXPECT_EQ(call(f.registry, "shared_session", nullptr).value, "{\"t\":1}");
  EXPECT_EQ(f.chats.open.size(), 3u);

  auto result = call(f.registry, "share_session", {{"session", nullptr}}, "main");
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(result.value, nullptr);
  // Sharing null first announces the null and only then closes the chat windows; afterwards the
  // relayed value reads null.
  EXPECT_EQ(f.journal, (Journal{"* session-updated \"{\\\"t\\\":1}\"", "* session-updated null", "close chats"}));
  EXPECT_TRUE(f.chats.open.empty());
  EXPECT_EQ(call(f.registry, "shared_session", nullptr).value, nullptr);
}

TEST(SessionRelay, EveryShareIsAnnouncedEvenUnchangedAndTheTextIsKeptUnread) {
  WindowsFixture f;
  // Reading before any share answers null, from any window.
  EXPECT_EQ(call(f.registry, "shared_session", nullptr, "chat-a").value, nullptr);  // nothing shared yet
  const std::string not_json = "not json at all {";
  call(f.registry, "share_session", {{"session", not_json}});
  call(f.registry, "share_session", {{"session", not_json}});
  // Sharing the same text twice announces it twice, and the text is relayed as a string without
  // being parsed as JSON.
  EXPECT_EQ(f.journal, (Journal{"* session-updated " + json(not_json).dump(), "* session-updated " + json(not_json).dump()}));
  EXPECT_EQ(call(f.registry, "shared_session", nullptr, "popup").value, not_json);
}

// A share that lands between the announcement and the check (another window's call on
// another thread) keeps the chat windows open: the check reads the value stored at that moment.
TEST(SessionRelay, ChatWindowsStayWhenASessionArrivesBeforeTheCheck) {
  // Stores a new session while the null share is being announced, so the check that follows sees a
  // non-null value.
  struct InterleavingEvents : EventSink {
    SharedSession* session = nullptr;
    void emit_to_all(std::string_view, const nlohmann::json& payload) override {
      if (payload.is_null()) session->set("{\"t\":2}");
    }
    void emit_to(std::string_view, std::string_view, const nlohmann::json&) override {}
  };
  Journal journal;
  HostState state;
  InterleavingEvents events;
  events.session = &state.shared_session;
  testing::FakeChats chats{journal};
  chats.open["chat-a"] = {};
  CommandRegistry registry;
  declare_host_commands(registry);
  // Binds only the session commands, with these events in place of the journal.
  bind_session_commands(registry, state.shared_session, events, chats);
  EXPECT_TRUE(call(registry, "share_session", {{"session", nullptr}}).ok);
  EXPECT_EQ(chats.open.size(), 1u);
  EXPECT_EQ(call(registry, "shared_session", nullptr).value, "{\"t\":2}");
}

TEST(SessionRelay, RefreshRequestGoesToTheMainWindowOnly) {
  WindowsFixture f;
  EXPECT_EQ(call(f.registry, "request_session_refresh", nullptr, "chat-a").value, nullptr);
  EXPECT_EQ(f.journal, (Journal{"main session-refresh-needed null"}));
}

TEST(ChatWindows, FriendIdRuleDecidesBeforeAnyWindowIsTouched) {
  WindowsFixture f;
  // Accepted: 1 to 64 characters, including a hyphenated id. Refused: empty, 65 characters, an
  // underscore, bytes above 0x7F, a space and a path.
  const struct {
    std::string id;
    bool accepted;
  } cases[] = {
      {"a", true},  {std::string(64, 'x'), true},       {"0f8fad5b-d9cb-469f-a165-70867728950e", true},
      {"", false},  {std::string(65, 'x'), false},      {"a_b", false},
      {"caf\xC3\xA9", false}, {"a b", false},           {"../main", false},
  };
  for (const auto& c : cases) {
    f.journal.clear();
    auto result = call(f.registry, "open_chat_window", {{"friendId", c.id}, {"title", "x"}});
    EXPECT_TRUE(result.ok) << c.id;
    EXPECT_EQ(result.value, c.accepted) << c.id;
    // A refused id still answers ok with false and leaves the journal empty, so no window is
    // created or forwarded.
    EXPECT_EQ(f.journal.empty(), !c.accepted) << c.id;
  }
}

TEST(ChatWindows, OneWindowPerFriendCascadingBesideTheMainWindow) {
  WindowsFixture f;
  // Main window at x 100, width 400, scale 1. The first chat goes at 100 + 400 + 12 = 512 with the
  // same top, and the next one 28 px right and down, at 540, 78.
  f.chats.frame = MainWindowFrame{{100, 50, 400, 760}, 1};
  f.chats.monitor = Rect{0, 0, 1920, 1080};
  EXPECT_EQ(call(f.registry, "open_chat_window", {{"friendId", "ann"}, {"title", "  "}}).value, true);
  EXPECT_EQ(call(f.registry, "open_chat_window", {{"friendId", "bob"}, {"title", "Bob"}}).value, true);
  EXPECT_EQ(call(f.registry, "open_chat_window", {{"friendId", "ann"}, {"title", "Ann again"}}).value, true);
  EXPECT_EQ(f.journal, (Journal{"create chat-ann", "create chat-bob", "forward chat-ann"}));
  // A blank title becomes plova, and reopening only forwarded the existing window.
  EXPECT_EQ(f.chats.open["chat-ann"].title, "plova");
  EXPECT_EQ(f.chats.open["chat-ann"].position_logical, (Point{512, 50}));
  EXPECT_EQ(f.chats.open["chat-bob"].position_logical, (Point{540, 78}));
}

TEST(ChatWindows, WithoutTheMainWindowsFrameNoPlaceIsGivenAndFailuresAnswerFalse) {
  WindowsFixture f;
  f.chats.monitor = Rect{0, 0, 1920, 1080};
  EXPECT_EQ(call(f.registry, "open_chat_window", {{"friendId", "ann"}, {"title", "Ann"}}).value, true);
  // Without the main window's frame the chat is created with no position.
  EXPECT_EQ(f.chats.open["chat-ann"].position_logical, std::nullopt);
  f.chats.creation_succeeds = false;
  EXPECT_EQ(call(f.registry, "open_chat_window", {{"friendId", "bob"}, {"title", "Bob"}}).value, false);
  // close_chat_windows answers null and closes every open chat window.
  EXPECT_EQ(call(f.registry, "close_chat_windows", nullptr).value, nullptr);
  EXPECT_TRUE(f.chats.open.empty());
}

TEST(PopupCard, FirstCardCreatesTheWindowLaterOnesReachIt) {
  WindowsFixture f;
  // A 2880x1620 monitor at scale 1.5 is 1920x1080 logical, where the first popup is expected at
  // 1564, 924.
  f.popup.monitor = Monitor{{0, 0, 2880, 1620}, 1.5};
  EXPECT_EQ(call(f.registry, "popup_card", nullptr, "popup").value, nullptr);
  EXPECT_EQ(call(f.registry, "show_online_popup", {{"card", "{\"n\":1}"}}).value, true);
  EXPECT_EQ(f.popup.created_at, (Point{1564, 924}));
  EXPECT_EQ(call(f.registry, "show_online_popup", {{"card", "{\"n\":2}"}}).value, true);
  // The second card reaches the open popup as a popup-card event followed by a show; no second
  // window is created.
  EXPECT_EQ(f.journal, (Journal{"create popup", "popup popup-card \"{\\\"n\\\":2}\"", "show popup"}));
  EXPECT_EQ(call(f.registry, "popup_card", nullptr, "popup").value, "{\"n\":2}");

  // Closing keeps the card; the next card makes a new window, which reads the newest one.
  call(f.registry, "close_popup", nullptr, "popup");
  EXPECT_EQ(call(f.registry, "popup_card", nullptr, "popup").value, "{\"n\":2}");
  // Without monitor information the new popup is created with no position.
  f.popup.monitor = std::nullopt;
  f.journal.clear();
  EXPECT_EQ(call(f.registry, "show_online_popup", {{"card", "{\"n\":3}"}}).value, true);
  EXPECT_EQ(f.journal, (Journal{"create popup"}));
  EXPECT_EQ(f.popup.created_at, std::nullopt);
  EXPECT_EQ(call(f.registry, "popup_card", nullptr, "popup").value, "{\"n\":3}");
}

TEST(PopupCard, FailedCreationAnswersFalseButKeepsTheCard) {
  WindowsFixture f;
  f.popup.creation_succeeds = false;
  // A failed creation answers false, but the card is kept for a later window to read.
  EXPECT_EQ(call(f.registry, "show_online_popup", {{"card", "c"}}).value, false);
  EXPECT_EQ(call(f.registry, "popup_card", nullptr).value, "c");
}

TEST(PopupCard, ClickClosesShowsMainThenTellsEveryWindow) {
  WindowsFixture f;
  call(f.registry, "show_online_popup", {{"card", "c"}});
  f.journal.clear();
  const std::string target = "{\"type\":\"chat\",\"friendId\":\"ann\"}";
  EXPECT_EQ(call(f.registry, "popup_clicked", {{"target", target}}, "popup").value, nullptr);
  // The click closes the popup, shows the main window, and then announces the click target, in
  // that order.
  EXPECT_EQ(f.journal, (Journal{"close popup", "show main", "* notification-clicked " + json(target).dump()}));
  f.journal.clear();
  EXPECT_EQ(call(f.registry, "close_popup", nullptr).value, nullptr);  // nothing open: nothing happens
  EXPECT_TRUE(f.journal.empty());
}

TEST(Nudge, AttentionAndShakeFollowTheWindowsState) {
  struct Case {
    const char* name;
    std::function<void(testing::FakeMainWindow&)> setup;
    bool shake;
    int attention;
    bool shakes;
  };
  using W = testing::FakeMainWindow;
  // Attention is requested when the main window is not focused, and unknown focus counts as
  // unfocused. A shake needs shake true and a window that is visible, not minimized, not maximized
  // and not full screen. Unknown visibility blocks the shake, while an unknown minimized state
  // does not. Without a main window neither happens.
  const Case cases[] = {
      {"focused, visible, normal: shake only", [](W&) {}, true, 0, true},
      {"unfocused: attention and shake", [](W& w) { w.focused = false; }, true, 1, true},
      {"focus unreadable counts as unfocused", [](W& w) { w.focused = std::nullopt; }, true, 1, true},
      {"hidden in the tray: attention, no shake",
       [](W& w) {
         w.visible = false;
         w.focused = false;
       },
       true, 1, false},
      {"visibility unreadable: no shake", [](W& w) { w.visible = std::nullopt; }, true, 0, false},
      {"minimized: no shake", [](W& w) { w.minimized = true; }, true, 0, false},
      {"minimized unreadable counts as not minimized", [](W& w) { w.minimized = std::nullopt; }, true, 0, true},
      {"shake false on an unfocused window: attention only", [](W& w) { w.focused = false; }, false, 1, false},
      {"maximized: no shake", [](W& w) { w.maximized = true; }, true, 0, false},
      {"maximized and unfocused: attention still", [](W& w) {
         w.maximized = true;
         w.focused = false;
       },
       true, 1, false},
      {"full screen: no shake", [](W& w) { w.fullscreen = true; }, true, 0, false},
      {"no main window: nothing", [](W& w) {
         w.present = false;
         w.focused = false;
       },
       true, 0, false},
  };
  for (const auto& c : cases) {
    WindowsFixture f;
    c.setup(*f.main_ops);
    auto result = call(f.registry, "nudge_window", {{"shake", c.shake}});
    EXPECT_TRUE(result.ok) << c.name;
    EXPECT_EQ(result.value, nullptr) << c.name;
    EXPECT_EQ(f.main_ops->attention_requests, c.attention) << c.name;
    // A shake is always nine moves.
    EXPECT_EQ(f.main_ops->physical_moves.size(), c.shakes ? 9u : 0u) << c.name;
  }
}

TEST(Nudge, ShakeMovesInScaledStepsAndEndsWhereItStarted) {
  WindowsFixture f;
  // At scale 2 the first step is 12 physical px right, 6 logical px. The shake moves only
  // sideways, ends at its start and pauses eight times between its nine moves.
  f.main_ops->scale = 2;
  f.main_ops->position_physical = Point{400, 300};
  call(f.registry, "nudge_window", {{"shake", true}});
  ASSERT_EQ(f.main_ops->physical_moves.size(), 9u);
  EXPECT_EQ(f.main_ops->physical_moves.front(), (Point{412, 300}));
  EXPECT_EQ(f.main_ops->physical_moves.back(), (Point{400, 300}));
  for (const auto& p : f.main_ops->physical_moves) EXPECT_EQ(p.y, 300);
  EXPECT_EQ(f.sleeps, 8);
  EXPECT_FALSE(f.shaker.running());
}

TEST(Nudge, ASecondNudgeDuringAShakeStartsNoOtherAndTheFlagClearsAfterwards) {
  WindowsFixture f;
  f.hold_shakes = true;
  call(f.registry, "nudge_window", {{"shake", true}});
  call(f.registry, "nudge_window", {{"shake", true}});
  // The second nudge found the shaker running and queued nothing.
  ASSERT_EQ(f.held_shakes.size(), 1u);
  EXPECT_TRUE(f.shaker.running());
  f.held_shakes[0]();
  EXPECT_FALSE(f.shaker.running());
  call(f.registry, "nudge_window", {{"shake", true}});
  // Once the held shake finished, the flag cleared, so a later nudge queues a new shake.
  EXPECT_EQ(f.held_shakes.size(), 2u);
}

TEST(Nudge, UnreadablePositionEndsTheShakeWithoutMoving) {
  WindowsFixture f;
  // The shake reads its start position first. Without one nothing moves, and the running flag
  // still clears.
  f.main_ops->position_physical = std::nullopt;
  call(f.registry, "nudge_window", {{"shake", true}});
  EXPECT_TRUE(f.main_ops->physical_moves.empty());
  EXPECT_FALSE(f.shaker.running());
}

TEST(Layout, ConversationWidensANarrowWindowAndListRestoresIt) {
  WindowsFixture f;
  // The default window is 390 wide. Conversation widens it to 840, keeps its height of 720 and
  // remembers 390 as the list width.
  call(f.registry, "set_layout", {{"mode", "conversation"}});
  EXPECT_EQ(f.main_ops->resizes, (std::vector<Size>{{840, 720}}));
  EXPECT_EQ(f.state.settings.list_width(), 390);
  EXPECT_TRUE(f.main_ops->logical_moves.empty());  // fits on the monitor

  // Already wide: nothing changes and the first remembered width stays.
  call(f.registry, "set_layout", {{"mode", "conversation"}});
  EXPECT_EQ(f.main_ops->resizes.size(), 1u);
  EXPECT_EQ(f.state.settings.list_width(), 390);

  // The user resized in between: "list" still goes back to the remembered width.
  f.main_ops->inner_physical = Size{900, 700};
  call(f.registry, "set_layout", {{"mode", "list"}});
  EXPECT_EQ(f.main_ops->resizes.back(), (Size{390, 700}));
  // Restoring forgets the remembered width.
  EXPECT_EQ(f.state.settings.list_width(), std::nullopt);

  call(f.registry, "set_layout", {{"mode", "list"}});  // nothing remembered: nothing happens
  EXPECT_EQ(f.main_ops->resizes.size(), 2u);
}

TEST(Layout, AnyOtherModeDoesNothingAndAnswersNull) {
  WindowsFixture f;
  // Only conversation and list are acted on.
  auto result = call(f.registry, "set_layout", {{"mode", "grid"}});
  EXPECT_TRUE(result.ok);
  EXPECT_TRUE(result.value.is_null());
  EXPECT_TRUE(f.main_ops->resizes.empty());
  EXPECT_EQ(f.state.settings.list_width(), std::nullopt);
}

TEST(Layout, WideWindowsAreLeftAloneInBothModes) {
  WindowsFixture f;
  // 839 physical px at scale 1 already counts as wide. Conversation leaves it alone, so list then
  // has no width to restore.
  f.main_ops->inner_physical = Size{839, 720};
  call(f.registry, "set_layout", {{"mode", "conversation"}});
  call(f.registry, "set_layout", {{"mode", "list"}});
  EXPECT_TRUE(f.main_ops->resizes.empty());
  EXPECT_EQ(f.state.settings.list_width(), std::nullopt);
}

TEST(Layout, WidenedWindowMovesLeftToStayInsideTheMonitorAtItsScale) {
  WindowsFixture f;
  f.main_ops->scale = 2;
  f.main_ops->inner_physical = Size{780, 1440};  // 390 x 720 logical
  // x 2840 physical is 1420 logical on a 1920-logical monitor. At 840 wide the right edge would
  // reach 2260, so the window moves left to 1072, 8 px short of the edge, with y 200 / 2 = 100.
  f.main_ops->position_physical = Point{2840, 200};  // 500 logical px from the right edge
  f.main_ops->monitor = Rect{0, 0, 3840, 2160};
  call(f.registry, "set_layout", {{"mode", "conversation"}});
  EXPECT_EQ(f.main_ops->resizes, (std::vector<Size>{{840, 720}}));
  EXPECT_EQ(f.main_ops->logical_moves, (std::vector<Point>{{1072, 100}}));
  EXPECT_EQ(f.state.settings.list_width(), 390);
}

TEST(Layout, NothingWhileMaximizedFullScreenOrSizeUnknown) {
  // Maximized, full screen, an unknown size and no main window each stop the layout change before
  // anything is resized or remembered.
  for (auto setup : std::vector<std::function<void(testing::FakeMainWindow&)>>{
           [](auto& w) { w.maximized = true; }, [](auto& w) { w.fullscreen = true; },
           [](auto& w) { w.inner_physical = std::nullopt; }, [](auto& w) { w.present = false; }}) {
    WindowsFixture f;
    setup(*f.main_ops);
    EXPECT_EQ(call(f.registry, "set_layout", {{"mode", "conversation"}}).value, nullptr);
    EXPECT_TRUE(f.main_ops->resizes.empty());
    EXPECT_EQ(f.state.settings.list_width(), std::nullopt);
  }
}

}  // namespace
}  // namespace plova
