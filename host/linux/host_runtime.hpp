#pragma once
// Everything a feature module may use, created once at start-up and alive until exit.
#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <vector>

#include "core/commands/command_registry.hpp"
#include "core/host_services.hpp"
#include "core/host_state.hpp"
#include "linux/web_engine.hpp"
#include "linux/window_registry.hpp"

namespace plova::linux_host {

struct HostRuntime {
  GtkApplication* app = nullptr;
  std::vector<std::string> launch_args;  // the full command line, argv[0] included
  HostState state;
  CommandRegistry commands;
  std::unique_ptr<LinkOpener> links;
  std::unique_ptr<WebEngine> engine;
  std::unique_ptr<WindowRegistry> windows;
};

// Binds every feature module's command handlers and window-event handlers. One line per
// module, in command_modules.cpp.
void bind_command_modules(HostRuntime& runtime);

}  // namespace plova::linux_host
