/*
 * Table-driven checks of the pure window-placement rules, which compute titles, positions, shake
 * steps and widening from plain values without any windows. Every row carries a name or its input,
 * which is streamed into the failure message so a failing row identifies itself. Positions are
 * compared in logical pixels after the rules divide physical frames and monitors by the scale.
 */
#include <gtest/gtest.h>

#include "core/windows/chat_window_rules.hpp"
#include "core/windows/layout_rules.hpp"
#include "core/windows/popup_rules.hpp"
#include "core/windows/shake_steps.hpp"

namespace plova {
namespace {

TEST(ChatWindowTitle, KeepsSixtyCodePointsAndNamesBlankTitlesAfterTheProduct) {
  const std::string sixty(60, 'a');
  // 61 two-byte letters make 122 bytes, and the expected cut keeps 120 bytes, which shows that the
  // 60 limit counts code points rather than bytes.
  const std::string umlauts_61 = [] {
    std::string s;
    for (int i = 0; i < 61; ++i) s += "\xC3\xA4";  // ä, two bytes each
    return s;
  }();
  // In the fifth row the sixtieth code point takes four bytes and must be kept whole while the
  // letters after it are dropped. A title that is blank after the cut, or blank from the start,
  // becomes the product name, while a title with text keeps its surrounding spaces.
  const struct {
    std::string requested, expected;
  } cases[] = {
      {"Ann", "Ann"},
      {sixty, sixty},
      {sixty + "b", sixty},
      {umlauts_61, umlauts_61.substr(0, 120)},
      {std::string(59, 'a') + "\xF0\x9F\x98\x80" + "zz", std::string(59, 'a') + "\xF0\x9F\x98\x80"},
      {"", "plova"},
      {"     ", "plova"},
      {"\t\n \xE3\x80\x80\xC2\xA0", "plova"},  // ideographic and no-break spaces are blanks too
      {std::string(60, ' ') + "Ann", "plova"},  // only blanks survive the cut
      {"  Ann  ", "  Ann  "},
  };
  for (const auto& c : cases) EXPECT_EQ(chat_window_title(c.requested), c.expected) << c.requested;
}

// main is the main window's physical frame together with its scale, and open_chats is the number
// of chat windows already open before the new one.
struct CascadeCase {
  const char* name;
  MainWindowFrame main;
  std::optional<Rect> monitor;
  int open_chats;
  std::optional<Point> expected;
};

TEST(ChatWindowPosition, CascadesBesideTheMainWindowAndStaysOnItsMonitor) {
  const Rect full_hd{0, 0, 1920, 1080};
  // Traced from the rows: a frame from 100 to 500 gives 500 + 12 = 512 at the same top. Each open
  // chat adds 28 on both axes, so two give (568, 106). A flip puts the window 12 px left of the
  // frame with a width of 430: 1400 − 12 − 430 = 958. At scale 2, 200 / 2 + 800 / 2 + 12 + 28 =
  // 540.
  const CascadeCase cases[] = {
      {"first window: 12 px right of the frame, top level", {{100, 50, 400, 760}, 1}, full_hd, 0, Point{512, 50}},
      {"third window: two cascade steps", {{100, 50, 400, 760}, 1}, full_hd, 2, Point{568, 106}},
      {"no monitor: the cascade place unchanged", {{1700, 900, 400, 760}, 1}, std::nullopt, 1, Point{2140, 928}},
      {"right edge: flipped to the left side", {{1400, 100, 400, 760}, 1}, full_hd, 0, Point{958, 100}},
      {"right edge, cascaded: flipped by the same steps", {{1400, 100, 400, 760}, 1}, full_hd, 3, Point{874, 184}},
      {"left side off screen too: held at the monitor's left edge",
       {{200, 100, 1600, 700}, 1}, full_hd, 0, Point{0, 100}},
      {"exactly fitting on the right stays", {{0, 0, 1478, 400}, 1}, full_hd, 0, Point{1490, 0}},
      {"bottom: moved up until 600 px above the bottom edge", {{100, 700, 400, 300}, 1}, full_hd, 0, Point{512, 480}},
      {"bottom of a short monitor: never above its top",
       {{100, 100, 400, 300}, 1}, Rect{0, 0, 1920, 500}, 0, Point{512, 0}},
      {"second monitor to the right", {{2000, 100, 400, 760}, 1}, Rect{1920, 0, 2560, 1440}, 1, Point{2440, 128}},
      {"second monitor, flip held at its left edge",
       {{1950, 100, 2100, 760}, 1}, Rect{1920, 0, 2560, 1440}, 0, Point{1920, 100}},
      {"monitor above the origin", {{100, -1000, 400, 760}, 1}, Rect{0, -1080, 1920, 1080}, 0, Point{512, -1000}},
      {"scale 2: frame and monitor converted to logical",
       {{200, 100, 800, 1520}, 2}, Rect{0, 0, 3840, 2160}, 1, Point{540, 78}},
      {"scale 1.5", {{300, 150, 600, 1140}, 1.5}, Rect{0, 0, 2880, 1620}, 0, Point{612, 100}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(chat_window_position(c.main, c.monitor, c.open_chats), c.expected) << c.name;
  }
}

// A frame whose scale is 0 gives no position, even though a missing monitor on its own still lets
// the cascade place through.
TEST(ChatWindowPosition, UnknownMainWindowGivesNoPosition) {
  EXPECT_EQ(chat_window_position(std::nullopt, Rect{0, 0, 1920, 1080}, 0), std::nullopt);
  EXPECT_EQ(chat_window_position(MainWindowFrame{{0, 0, 400, 700}, 0}, std::nullopt, 0), std::nullopt);
}

// The expected corner lies 356 logical px left of the monitor's right edge and 156 above its
// bottom. At scale 2 the origin is divided as well: (3840 + 3840) / 2 − 356 = 3484 and (400 +
// 2160) / 2 − 156 = 1124.
TEST(PopupPosition, BottomRightCornerOfTheMonitorInLogicalPixels) {
  const struct {
    const char* name;
    std::optional<Monitor> monitor;
    std::optional<Point> expected;
  } cases[] = {
      {"scale 1.5, 2880 x 1620", Monitor{{0, 0, 2880, 1620}, 1.5}, Point{1564, 924}},
      {"scale 1, 1920 x 1080", Monitor{{0, 0, 1920, 1080}, 1}, Point{1564, 924}},
      {"second monitor right of the first", Monitor{{1920, 0, 1280, 1024}, 1}, Point{2844, 868}},
      {"scale 2 monitor at an offset", Monitor{{3840, 400, 3840, 2160}, 2}, Point{3484, 1124}},
      {"no monitor: the desktop decides", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(popup_position(c.monitor), c.expected) << c.name;
}

TEST(ShakePath, EightStepsSidewaysThenBackToTheStart) {
  // The offsets shrink in pairs of opposite sign, +6/−6, +5/−5, +3/−3, +1, and the path ends with
  // two points back at the start.
  const auto path = shake_path({100, 200}, 1);
  const std::vector<Point> expected{{106, 200}, {94, 200}, {105, 200}, {95, 200}, {103, 200},
                                    {97, 200},  {101, 200}, {100, 200}, {100, 200}};
  EXPECT_EQ(path, expected);
  EXPECT_EQ(kShakeStepTime.count() * static_cast<long>(kShakeOffsets.size()), 360);
}

// Scaling truncates towards zero, so 6.25 becomes 6 and −6.25 becomes −6, and results beyond the
// int32 range are clamped to its ends.
TEST(ShakePath, OffsetsScaleToPhysicalPixelsTruncatedTowardsZero) {
  const struct {
    double offset, scale;
    int expected;
  } cases[] = {
      {6, 2, 12},     // the first step at scale 2: 12 physical pixels to the right
      {-6, 2, -12},
      {5, 1.25, 6},   // 6.25
      {-5, 1.25, -6},  // -6.25 towards zero
      {1, 1.5, 1},
      {-1, 1.5, -1},
      {3, 1e12, INT32_MAX},
      {-3, 1e12, INT32_MIN},
  };
  for (const auto& c : cases)
    EXPECT_EQ(shake_offset_physical(c.offset, c.scale), c.expected) << c.offset << " at " << c.scale;
  // The whole path uses the scaled offsets: the first step of 6 at scale 2 lands 12 physical px to
  // the right.
  EXPECT_EQ(shake_path({0, 0}, 2).front(), (Point{12, 0}));
}

// Widening applies below 839 logical px. The placement rows imply a widened width of 840 kept 8 px
// inside the right edge: 1920 − 8 − 840 = 1072, and on the second monitor 3200 − 8 − 840 = 2352. A
// monitor narrower than that clamps to its left edge, and a window that already fits gives
// nullopt.
TEST(Layout, OnlyNarrowWindowsAreWidenedAndThenKeptInsideTheMonitor) {
  EXPECT_TRUE(needs_widening(390));
  EXPECT_TRUE(needs_widening(838.9));
  EXPECT_FALSE(needs_widening(839));
  EXPECT_FALSE(needs_widening(1200));

  const struct {
    const char* name;
    double left, monitor_left, monitor_right;
    std::optional<double> expected;
  } cases[] = {
      {"fits: not moved", 100, 0, 1920, std::nullopt},
      {"right edge exactly on the monitor's: not moved", 1080, 0, 1920, std::nullopt},
      {"left edge 500 px from the right: moved to 8 px inside", 1420, 0, 1920, 1072},
      {"monitor narrower than the window: held at its left edge", 300, 0, 800, 0},
      {"second monitor", 2900, 1920, 3200, 2352},
  };
  for (const auto& c : cases)
    EXPECT_EQ(widened_window_left(c.left, c.monitor_left, c.monitor_right), c.expected) << c.name;
}

}  // namespace
}  // namespace plova
