/*
 * Tests how notification text is prepared and the notify command. notification_text leaves the
 * summary plain and escapes the body only when its third argument says the server reads markup.
 * bind_notify_commands hands title, body and target to a Notifier, and notification_clicked shows
 * the main window and broadcasts the target.
 */
#include <gtest/gtest.h>

#include <array>

#include "core/commands/command_table.hpp"
#include "core/services/notification_text.hpp"
#include "core/services/notify_commands.hpp"
#include "fakes.hpp"

namespace plova {
namespace {

TEST(NotificationText, BodyIsEscapedOnlyWhereTheServerReadsMarkup) {
  const std::string raw = "<b>Tom & \"Jerry\"</b> it's";
  const auto plain = notification_text("A < B & C", raw, false);
  EXPECT_EQ(plain.summary, "A < B & C");
  EXPECT_EQ(plain.body, raw);

  const auto marked = notification_text("A < B & C", raw, true);
  EXPECT_EQ(marked.summary, "A < B & C") << "the summary is always plain text";
  // Each of <, >, &, double quote and single quote becomes its entity.
  EXPECT_EQ(marked.body, "&lt;b&gt;Tom &amp; &quot;Jerry&quot;&lt;/b&gt; it&apos;s");
}

TEST(NotificationText, EscapingLeavesOtherTextAlone) {
  // An existing entity is escaped again, and multi-byte UTF-8 passes through unchanged.
  EXPECT_EQ(escape_markup("h\xC3\xA9llo \xF0\x9F\x91\x8A &amp;"), "h\xC3\xA9llo \xF0\x9F\x91\x8A &amp;amp;");
  EXPECT_EQ(escape_markup(""), "");
}

struct RecordingNotifier : Notifier {
  void show(const std::string& title, const std::string& body, const std::string& target) override {
    shown.push_back({title, body, target});
  }
  std::vector<std::array<std::string, 3>> shown;
};

TEST(Notify, PassesTheTextsUnchangedAndAnswersNull) {
  CommandRegistry registry;
  declare_host_commands(registry);
  RecordingNotifier notifier;
  bind_notify_commands(registry, notifier);
  const std::string target = R"({"type":"chat","friendId":"f-1"})";
  const auto result =
      testing::call(registry, "notify", {{"title", "Ann"}, {"body", "hi <3"}, {"target", target}}, "chat-x");
  ASSERT_TRUE(result.ok);
  // The command answers null, and the texts reach the Notifier unescaped.
  EXPECT_TRUE(result.value.is_null());
  ASSERT_EQ(notifier.shown.size(), 1u);
  EXPECT_EQ(notifier.shown[0], (std::array<std::string, 3>{"Ann", "hi <3", target}));
}

TEST(Notify, ClickShowsTheMainWindowAndSendsTheTargetToEveryWindow) {
  testing::CountingMainWindow main;
  testing::RecordingEvents events;
  // The target is broadcast as a JSON string payload, not parsed into an object.
  notification_clicked(R"({"type":"chat","friendId":"f-1"})", main, events);
  EXPECT_EQ(main.shown, 1);
  ASSERT_EQ(events.sent.size(), 1u);
  EXPECT_EQ(events.sent[0], (testing::SentEvent{"*", "notification-clicked", R"({"type":"chat","friendId":"f-1"})"}));
}

}  // namespace
}  // namespace plova
