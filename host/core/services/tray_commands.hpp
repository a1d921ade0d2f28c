#pragma once
// The unread count the client reports: it becomes the tray tooltip and the launcher badge.
#include "core/commands/command_registry.hpp"
#include "core/services/tray_text.hpp"

namespace plova {

class UnreadIndicators {
 public:
  virtual ~UnreadIndicators() = default;
  // Sets the tray tooltip when the tray icon exists; silently skipped otherwise.
  virtual void set_tray_tooltip(const std::string& text) = 0;
  // Sets the badge of the main window's launcher entry when the main window exists.
  virtual void set_launcher_badge(const LauncherBadge& badge) = 0;
};

void bind_tray_commands(CommandRegistry& registry, UnreadIndicators& indicators);

}  // namespace plova
