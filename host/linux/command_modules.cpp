// The one list of feature modules. A module binds handlers for its own commands (declared in
// core/commands/command_table.cpp) and may add window-event handlers; commands without a
// module answer that they are not available yet.
#include "core/commands/shell_commands.hpp"
#include "linux/host_runtime.hpp"

namespace plova::linux_host {

void bind_command_modules(HostRuntime& rt) {
  bind_shell_commands(rt.commands, {rt.state, *rt.links, *rt.windows, rt.launch_args});
}

}  // namespace plova::linux_host
