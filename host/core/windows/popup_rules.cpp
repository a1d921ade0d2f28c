/*
 * Places the popup card in the monitor's bottom-right corner in logical pixels; e.g. 1920 x 1080
 * at scale 1 gives (1564, 924).
 */
#include "core/windows/popup_rules.hpp"

namespace plova {

std::optional<Point> popup_position(const std::optional<Monitor>& monitor) {
  if (!monitor || !(monitor->scale > 0)) return std::nullopt;
  const Rect m = monitor->bounds_physical.scaled_down(monitor->scale);
  return Point{m.x + m.width - kPopupWidth - kPopupRightMargin, m.y + m.height - kPopupHeight - kPopupBottomMargin};
}

}  // namespace plova
