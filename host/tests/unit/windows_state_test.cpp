/*
 * Checks reading and writing the remembered window-state file and the book that follows live
 * windows. Parsing is lenient: unreadable text yields an empty map, and a malformed record is
 * dropped without losing the others. Restoring takes only size, position and the maximized flag.
 * The book keeps the last normal geometry while a window is maximized, and it carries over records
 * of windows not reopened.
 */
#include <gtest/gtest.h>

#include "core/windows/window_state.hpp"

namespace plova {
namespace {

// main is maximized and hidden, and chat-ann sits at a negative x, so both unusual flags and
// off-screen coordinates must survive parsing.
const char* kTwoWindows = R"({
  "main": {"width": 780, "height": 1440, "x": 40, "y": 60, "prev_x": 0, "prev_y": 0,
           "maximized": true, "visible": false, "decorated": true, "fullscreen": false},
  "chat-ann": {"width": 430, "height": 600, "x": -1200, "y": 10, "prev_x": 5, "prev_y": 6,
               "maximized": false, "visible": true, "decorated": true, "fullscreen": false}
})";

TEST(WindowStateFile, ReadsEveryRecordAndWritesThemBackUnchanged) {
  auto states = parse_window_states(kTwoWindows);
  ASSERT_EQ(states.size(), 2u);
  EXPECT_EQ(states["main"], (WindowStateRecord{780, 1440, 40, 60, 0, 0, true, false, true, false}));
  EXPECT_EQ(states["chat-ann"].x, -1200);
  // Serializing and then parsing again must give an equal map, with no field lost or changed.
  EXPECT_EQ(parse_window_states(serialize_window_states(states)), states);
}

TEST(WindowStateFile, UnreadableTextMeansNoRememberedPlaces) {
  // Empty, truncated, non-object and non-UTF-8 input, as well as bare scalars, all give an empty
  // map rather than an error.
  for (const char* text : {"", "{", "null", "[]", "\"main\"", "{\"main\": 1", "\xff\xfe{}", "42"}) {
    EXPECT_TRUE(parse_window_states(text).empty()) << text;
  }
}

TEST(WindowStateFile, ABrokenRecordIsLeftOutAndTheOthersKept) {
  const char* text = R"({
    "main": {"width": 390, "height": 720, "x": 1, "y": 2, "prev_x": 0, "prev_y": 0,
             "maximized": false, "visible": true, "decorated": true, "fullscreen": false},
    "popup": {"width": "340", "height": 92, "x": 1, "y": 2, "prev_x": 0, "prev_y": 0,
              "maximized": false, "visible": true, "decorated": false, "fullscreen": false},
    "chat-a": {"width": 430, "height": 600, "x": 1.5, "y": 2, "prev_x": 0, "prev_y": 0,
               "maximized": false, "visible": true, "decorated": true, "fullscreen": false},
    "chat-b": {"width": 430, "height": 600, "x": 99999999999, "y": 2, "prev_x": 0, "prev_y": 0,
               "maximized": false, "visible": true, "decorated": true, "fullscreen": false},
    "chat-c": {"width": 430},
    "chat-d": []
  })";
  // The other records break the rules in different ways: a width given as a string, a fractional
  // x, an x beyond the integer range, missing fields, and a record that is not an object.
  auto states = parse_window_states(text);
  EXPECT_EQ(states.size(), 1u);
  EXPECT_TRUE(states.count("main"));
}

TEST(WindowStateRestore, SizePositionAndMaximizedOnlyAndNoEmptySize) {
  // Hidden, undecorated and fullscreen are set here so the test shows that restoring ignores all
  // three.
  const WindowStateRecord hidden_maximized{780, 1440, 40, 60, 0, 0, true, false, false, true};
  auto place = restored_place(hidden_maximized);
  EXPECT_EQ(place.width, 780);
  EXPECT_EQ(place.height, 1440);
  EXPECT_EQ(place.x, 40);
  EXPECT_EQ(place.y, 60);
  EXPECT_TRUE(place.maximized);

  // A zero width and height give no size, but the position is still restored.
  auto sizeless = restored_place({0, 0, 5, 6, 0, 0, false, true, true, false});
  EXPECT_EQ(sizeless.width, std::nullopt);
  EXPECT_EQ(sizeless.x, 5);
}

TEST(WindowStateBook, KeepsTheNormalGeometryWhileMaximizedAndRemembersWhereItWas) {
  WindowStateBook book(parse_window_states(kTwoWindows));
  book.follow_geometry("chat-bob", 430, 600, 300, 200);
  book.follow_flags("chat-bob", false, true, true, false);
  book.follow_flags("chat-bob", true, true, true, false);
  // With the maximized flag set, this geometry is ignored, so the record keeps 430 x 600 at (300,
  // 200) and also stores (300, 200) in prev_x and prev_y.
  book.follow_geometry("chat-bob", 1920, 1080, 0, 0);  // the maximized frame is not remembered
  const auto* bob = book.find("chat-bob");
  ASSERT_NE(bob, nullptr);
  EXPECT_EQ(*bob, (WindowStateRecord{430, 600, 300, 200, 300, 200, true, true, true, false}));

  // Once the window is unmaximized, geometry is followed again, and the hidden flag from this call
  // is recorded.
  book.follow_flags("chat-bob", false, false, true, false);
  book.follow_geometry("chat-bob", 430, 600, 310, 210);
  EXPECT_EQ(book.find("chat-bob")->x, 310);
  EXPECT_FALSE(book.find("chat-bob")->visible);

  // Windows not opened this run keep their records for the next one.
  EXPECT_EQ(book.states().size(), 3u);
  EXPECT_EQ(book.find("chat-ann")->x, -1200);
  EXPECT_EQ(book.find("nobody"), nullptr);
}

}  // namespace
}  // namespace plova
