// The one list of feature modules. A module binds handlers for its own commands (declared in
// core/commands/command_table.cpp) and may add window-event handlers; commands without a
// module answer that they are not available yet.
#include "core/commands/shell_commands.hpp"
#include "linux/host_runtime.hpp"
#include "linux/windows/window_module.hpp"

namespace plova::linux_host {

void bind_command_modules(HostRuntime& rt) {
  bind_shell_commands(rt.commands, {rt.state, *rt.links, *rt.windows, rt.launch_args});
  // Session relay, chat windows, popup card, nudge and layout, and the window-state facility.
  bind_window_module(rt);
}

}  // namespace plova::linux_host
