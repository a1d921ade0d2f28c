#pragma once
#include "core/commands/command_registry.hpp"

namespace plova {

// Names of the bridge's start-at-login services (plovaHost.autostart), which are not callable
// through invoke.
inline constexpr const char* kAutostartIsEnabled = "autostart:is_enabled";
inline constexpr const char* kAutostartEnable = "autostart:enable";
inline constexpr const char* kAutostartDisable = "autostart:disable";

// Declares every command of the protocol between host and client with its argument rules.
void declare_host_commands(CommandRegistry& registry);

}  // namespace plova
