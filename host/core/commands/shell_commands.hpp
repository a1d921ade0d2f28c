#pragma once
// The small commands that belong to the shell itself: opening links, showing the main window,
// the quiet-start question and the close-to-tray switch.
#include <string>
#include <vector>

#include "core/commands/command_registry.hpp"
#include "core/host_services.hpp"
#include "core/host_state.hpp"

namespace plova {

struct ShellCommandContext {
  HostState& state;
  LinkOpener& links;
  MainWindowControl& main_window;
  std::vector<std::string> launch_args;  // the full command line, argv[0] included
};

void bind_shell_commands(CommandRegistry& registry, ShellCommandContext context);

}  // namespace plova
