#pragma once
// Binds the window commands (session relay, chat windows, popup card, nudge and layout) and
// the window-state facility to the running host.
namespace plova {
class WindowStateSaver;
}

namespace plova::linux_host {

struct HostRuntime;

// Creates the module once; it lives until the process ends. Answers the window-state facility,
// which other modules call to save the window state now.
WindowStateSaver& bind_window_module(HostRuntime& runtime);

}  // namespace plova::linux_host
