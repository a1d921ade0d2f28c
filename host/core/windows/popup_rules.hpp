#pragma once
// The online popup card's window: its size and its place in a monitor's bottom-right corner.
#include <optional>

#include "core/windows/geometry.hpp"

namespace plova {

inline constexpr double kPopupWidth = 340;
inline constexpr double kPopupHeight = 92;
inline constexpr double kPopupRightMargin = 16;   // from the monitor's right edge
inline constexpr double kPopupBottomMargin = 64;  // above the monitor's bottom edge

// The card's top-left in logical pixels on that monitor; nothing without a monitor (the
// desktop then places the window).
std::optional<Point> popup_position(const std::optional<Monitor>& monitor);

}  // namespace plova
