#pragma once
// The rules of chat windows that need no window: title, size and the cascade placement beside
// the main window.
#include <optional>
#include <string>
#include <string_view>

#include "core/windows/geometry.hpp"

namespace plova {

inline constexpr double kChatWidth = 430;
inline constexpr double kChatHeight = 600;
inline constexpr double kChatMinWidth = 340;
inline constexpr double kChatMinHeight = 420;
// The client theme's page colour, #F6F5FA, so a new chat window never flashes another colour.
inline constexpr unsigned kChatBackgroundRgb = 0xF6F5FA;
inline constexpr double kChatGap = 12;          // between the main window's frame and the first chat window
inline constexpr double kChatCascadeStep = 28;  // further right and down for each chat window already open

// The first 60 code points of the requested title; the product name when those are blank.
std::string chat_window_title(std::string_view requested);

// The main window's outer frame in physical pixels and the scale factor that converts it.
struct MainWindowFrame {
  Rect outer_physical;
  double scale = 1.0;
};

// Where the next chat window goes, in logical pixels, when `open_chats` chat windows are
// already open. Nothing when the main window's frame is unknown; without the monitor (physical
// full bounds, converted with the main window's scale) the cascade place is used unchanged.
std::optional<Point> chat_window_position(const std::optional<MainWindowFrame>& main,
                                          const std::optional<Rect>& monitor_physical, int open_chats);

}  // namespace plova
