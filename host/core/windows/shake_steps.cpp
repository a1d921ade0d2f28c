/*
 * Turns the logical shake offsets into absolute physical positions for the shake thread; each
 * offset is taken from the start position, not from the previous step, and the path ends back at
 * the start.
 */
#include "core/windows/shake_steps.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace plova {

int shake_offset_physical(double offset_logical, double scale) {
  // E.g. 5 at scale 1.5 gives 7 and -5 gives -7; a NaN product gives 0.
  const double t = std::trunc(offset_logical * scale);
  if (std::isnan(t)) return 0;
  return static_cast<int>(std::clamp(t, static_cast<double>(std::numeric_limits<int32_t>::min()),
                                     static_cast<double>(std::numeric_limits<int32_t>::max())));
}

std::vector<Point> shake_path(Point start_physical, double scale) {
  std::vector<Point> path;
  path.reserve(kShakeOffsets.size() + 1);
  for (double d : kShakeOffsets) path.push_back({start_physical.x + shake_offset_physical(d, scale), start_physical.y});
  path.push_back(start_physical);
  return path;
}

}  // namespace plova
