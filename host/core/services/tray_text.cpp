#include "core/services/tray_text.hpp"

#include <limits>

#include "core/app_identity.hpp"

namespace plova {

std::string tray_tooltip(std::uint64_t unread) {
  std::string text(kProductName);
  if (unread == 0) return text;
  return text + " \u00B7 " + std::to_string(unread) + " unread";
}

LauncherBadge launcher_badge(std::uint64_t unread) {
  // The launcher protocol carries a signed 64-bit count; the bridge never passes more than
  // 4294967295, but clamp anyway rather than wrap to a negative number.
  constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  return {static_cast<std::int64_t>(unread > max ? max : unread), unread > 0};
}

}  // namespace plova
