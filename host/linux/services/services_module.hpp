#pragma once
// The host's desktop services: tray and launcher badge, close-to-tray, notifications, saved
// login, self-update and start at login. They live as long as the application object.
namespace plova {
class WindowStateSaver;
}

namespace plova::linux_host {

struct HostRuntime;
class Tray;

// Binds the services' commands and window-event handlers, and builds the tray icon once the
// setup step has shown (or not shown) the main window. `window_state` may be null.
void bind_services_module(HostRuntime& runtime, WindowStateSaver* window_state);

// The tray of this runtime, once bound (for the test control surface).
Tray* services_tray(HostRuntime& runtime);

}  // namespace plova::linux_host
