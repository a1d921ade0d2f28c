#pragma once
// Desktop notifications: the client asks for one with a title, a body and an opaque target;
// a click on it brings the main window forward and hands the target back to every window.
#include <string>

#include "core/commands/command_registry.hpp"
#include "core/host_services.hpp"

namespace plova {

class Notifier {
 public:
  virtual ~Notifier() = default;
  // Shows the notification and keeps `target` with it for a click. Every failure is silent.
  virtual void show(const std::string& title, const std::string& body, const std::string& target) = 0;
};

void bind_notify_commands(CommandRegistry& registry, Notifier& notifier);

// What a click on a notification does, with the target it was created with.
void notification_clicked(const std::string& target, MainWindowControl& main_window, EventSink& events);

}  // namespace plova
