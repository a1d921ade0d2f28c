#pragma once
// The main window's two layouts: the list alone, and a conversation beside the list, which
// needs a wider window.
#include <optional>

namespace plova {

inline constexpr double kConversationWidth = 840;
inline constexpr double kNarrowerThan = 839;       // windows narrower than this are widened
inline constexpr double kWidenedRightMargin = 8;   // kept between a widened window and the monitor's right edge

// Whether "conversation" widens a window of this logical inner width.
inline bool needs_widening(double inner_width_logical) { return inner_width_logical < kNarrowerThan; }

// The new left edge (logical) of a window just widened to the conversation width, or nothing
// when it already fits: its right edge 8 px inside the monitor, never past the monitor's left.
std::optional<double> widened_window_left(double left, double monitor_left, double monitor_right);

}  // namespace plova
