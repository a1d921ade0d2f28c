#pragma once
// Plain rectangles and points for window placement. Whether a value is in physical or logical
// pixels is said by the name of the variable or member holding it, never by the type: the
// placement rules convert between the two with one scale factor at a time.
#include <ostream>

namespace plova {

struct Point {
  double x = 0;
  double y = 0;
  bool operator==(const Point&) const = default;
};

struct Size {
  double width = 0;
  double height = 0;
  bool operator==(const Size&) const = default;
};

struct Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  bool operator==(const Rect&) const = default;

  Rect scaled_down(double scale) const { return {x / scale, y / scale, width / scale, height / scale}; }
};

// A monitor's full bounds (not the work area) in physical pixels, with its scale factor.
struct Monitor {
  Rect bounds_physical;
  double scale = 1.0;
  bool operator==(const Monitor&) const = default;
};

// Readable values in test failures.
inline std::ostream& operator<<(std::ostream& out, const Point& p) { return out << "(" << p.x << ", " << p.y << ")"; }
inline std::ostream& operator<<(std::ostream& out, const Size& s) { return out << s.width << " x " << s.height; }

}  // namespace plova
