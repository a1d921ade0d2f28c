#pragma once
// What the tray and the launcher badge show for a number of unread messages. The host keeps no
// copy of the count: every call works from its argument alone.
#include <cstdint>
#include <string>

namespace plova {

// "plova" when nothing is unread, otherwise "plova · {n} unread" (space, U+00B7, space).
std::string tray_tooltip(std::uint64_t unread);

// The launcher entry's count and whether the desktop should draw it.
struct LauncherBadge {
  std::int64_t count = 0;
  bool visible = false;
  bool operator==(const LauncherBadge&) const = default;
};
LauncherBadge launcher_badge(std::uint64_t unread);

}  // namespace plova
