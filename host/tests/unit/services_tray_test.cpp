/*
 * Turns an unread count into a tray tooltip and a launcher badge, and tests the set_unread command
 * that pushes both to an UnreadIndicators implementation bound through bind_tray_commands.
 * RecordingIndicators keeps every tooltip and badge in call order. That lets the tests check that
 * each call sets both indicators from its own count alone, and that a refused count reaches
 * neither.
 */
#include <gtest/gtest.h>

#include "core/commands/command_table.hpp"
#include "core/services/tray_commands.hpp"
#include "fakes.hpp"

namespace plova {
namespace {

TEST(TrayTooltip, NamesTheProductAndTheUnreadCount) {
  EXPECT_EQ(tray_tooltip(0), "plova");
  EXPECT_EQ(tray_tooltip(1), "plova \xC2\xB7 1 unread");
  // The largest 32-bit count still gets its exact number in the tooltip.
  EXPECT_EQ(tray_tooltip(4294967295u), "plova \xC2\xB7 4294967295 unread");
}

TEST(LauncherBadge, IsVisibleOnlyWithSomethingUnread) {
  EXPECT_EQ(launcher_badge(0), (LauncherBadge{0, false}));
  EXPECT_EQ(launcher_badge(7), (LauncherBadge{7, true}));
  // A count past the signed 64-bit range is clamped to INT64_MAX instead of wrapping negative.
  EXPECT_EQ(launcher_badge(UINT64_MAX).count, INT64_MAX);
}

struct RecordingIndicators : UnreadIndicators {
  void set_tray_tooltip(const std::string& text) override { tooltips.push_back(text); }
  void set_launcher_badge(const LauncherBadge& badge) override { badges.push_back(badge); }
  std::vector<std::string> tooltips;
  std::vector<LauncherBadge> badges;
};

TEST(SetUnread, SetsTooltipAndBadgeFromEachCallAlone) {
  CommandRegistry registry;
  declare_host_commands(registry);
  RecordingIndicators indicators;
  bind_tray_commands(registry, indicators);

  // The window label argument shows the command is accepted from a chat window as well as from an
  // unlabelled caller.
  EXPECT_TRUE(testing::call(registry, "set_unread", {{"count", 1}}, "chat-abc").ok);
  EXPECT_TRUE(testing::call(registry, "set_unread", {{"count", 0}}).ok);
  EXPECT_EQ(indicators.tooltips, (std::vector<std::string>{"plova \xC2\xB7 1 unread", "plova"}));
  EXPECT_EQ(indicators.badges, (std::vector<LauncherBadge>{{1, true}, {0, false}}));
}

TEST(SetUnread, RefusedCountsChangeNothing) {
  CommandRegistry registry;
  declare_host_commands(registry);
  RecordingIndicators indicators;
  bind_tray_commands(registry, indicators);

  // Refused: a negative value, a fraction, one past the 32-bit range, a numeric string and null.
  for (const auto& bad : {nlohmann::json(-1), nlohmann::json(1.5), nlohmann::json(4294967296ull),
                          nlohmann::json("3"), nlohmann::json(nullptr)})
    EXPECT_FALSE(testing::call(registry, "set_unread", {{"count", bad}}).ok) << bad;
  EXPECT_TRUE(indicators.tooltips.empty());
  EXPECT_TRUE(indicators.badges.empty());
}

}  // namespace
}  // namespace plova
