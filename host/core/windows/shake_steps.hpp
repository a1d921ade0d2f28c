#pragma once
// The nudge shake: eight sideways steps of 45 ms, then back to where the window started.
#include <array>
#include <chrono>
#include <vector>

#include "core/windows/geometry.hpp"

namespace plova {

// Horizontal offsets in logical pixels, applied one after another; the vertical position
// never changes.
inline constexpr std::array<double, 8> kShakeOffsets{6, -6, 5, -5, 3, -3, 1, 0};
inline constexpr std::chrono::milliseconds kShakeStepTime{45};

// One offset in physical pixels: truncated towards zero, held within a 32-bit signed integer.
int shake_offset_physical(double offset_logical, double scale);

// Every physical position the window is moved to, in order: one per offset, then the start.
std::vector<Point> shake_path(Point start_physical, double scale);

}  // namespace plova
