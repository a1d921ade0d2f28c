// The one list of feature modules. A module binds handlers for its own commands (declared in
// core/commands/command_table.cpp) and may add window-event handlers; commands without a
// module answer that they are not available yet.
#include "core/commands/shell_commands.hpp"
#include "linux/host_runtime.hpp"
#include "linux/services/services_module.hpp"
#include "linux/windows/window_module.hpp"

namespace plova::linux_host {

void bind_command_modules(HostRuntime& rt) {
  bind_shell_commands(rt.commands, {rt.state, *rt.links, *rt.windows, rt.launch_args});
  // Session relay, chat windows, popup card, nudge and layout, and the window-state facility.
  WindowStateSaver& window_state = bind_window_module(rt);
  // Tray, badge, close-to-tray, notifications, saved login, self-update, start at login.
  bind_services_module(rt, &window_state);
}

}  // namespace plova::linux_host
