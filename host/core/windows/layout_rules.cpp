/*
 * Finds a widened window's left edge; e.g. left 1200 on a 0–1920 monitor gives max(1920 - 840 - 8,
 * 0) = 1072.
 */
#include "core/windows/layout_rules.hpp"

#include <algorithm>

namespace plova {

std::optional<double> widened_window_left(double left, double monitor_left, double monitor_right) {
  if (left + kConversationWidth <= monitor_right) return std::nullopt;
  return std::max(monitor_right - kConversationWidth - kWidenedRightMargin, monitor_left);
}

}  // namespace plova
