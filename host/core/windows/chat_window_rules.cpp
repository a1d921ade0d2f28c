#include "core/windows/chat_window_rules.hpp"

#include <algorithm>
#include <cstdint>

#include "core/app_identity.hpp"

namespace plova {
namespace {

constexpr size_t kTitleCodePoints = 60;

bool is_continuation_byte(char c) { return (static_cast<uint8_t>(c) & 0xC0) == 0x80; }

// Unicode White_Space, the set a title made only of blanks is judged by.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Decodes a UTF-8 text that JSON parsing has already validated.
bool all_white_space(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<uint8_t>(text[i]);
    const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t k = 1; k < length && i + k < text.size(); ++k) c = (c << 6) | (text[i + k] & 0x3F);
    if (!is_white_space(c)) return false;
    i += length;
  }
  return true;
}

}  // namespace

std::string chat_window_title(std::string_view requested) {
  size_t code_points = 0;
  size_t end = 0;
  // Cut before the 61st code point, i.e. at a byte that starts a character.
  for (; end < requested.size(); ++end) {
    if (!is_continuation_byte(requested[end]) && code_points++ == kTitleCodePoints) break;
  }
  auto title = requested.substr(0, end);
  if (all_white_space(title)) return std::string(kProductName);
  return std::string(title);
}

std::optional<Point> chat_window_position(const std::optional<MainWindowFrame>& main,
                                          const std::optional<Rect>& monitor_physical, int open_chats) {
  if (!main || !(main->scale > 0)) return std::nullopt;
  const Rect frame = main->outer_physical.scaled_down(main->scale);
  const double step = kChatCascadeStep * open_chats;
  double x = frame.x + frame.width + kChatGap + step;
  double y = frame.y + step;
  if (monitor_physical) {
    const Rect m = monitor_physical->scaled_down(main->scale);
    // Off the right edge: the left side of the main window, but never past the monitor's left edge.
    if (x + kChatWidth > m.x + m.width) x = std::max(frame.x - kChatWidth - kChatGap - step, m.x);
    // Kept whole above the bottom edge, yet never above the top edge.
    y = std::max(std::min(y, m.y + m.height - kChatHeight), m.y);
  }
  return Point{x, y};
}

}  // namespace plova
