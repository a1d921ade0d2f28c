#include "linux/windows/window_module.hpp"

#include <memory>

#include "core/windows/window_commands.hpp"
#include "linux/host_runtime.hpp"
#include "linux/windows/desktop_windows.hpp"
#include "linux/windows/window_state_keeper.hpp"

namespace plova::linux_host {
namespace {

struct WindowModule {
  explicit WindowModule(HostRuntime& rt)
      : state(rt.app, *rt.windows),
        chats(*rt.windows),
        popup(*rt.windows),
        main(std::make_shared<DesktopMainWindow>(*rt.windows)) {}

  WindowStateKeeper state;
  DesktopChatWindows chats;
  DesktopPopup popup;
  std::shared_ptr<DesktopMainWindow> main;  // shared with a running shake thread
  Shaker shaker;
};

// One per process, alive until the process ends; a running shake thread keeps its own share
// of the main window's operations.
std::unique_ptr<WindowModule> module;

}  // namespace

WindowStateSaver& bind_window_module(HostRuntime& rt) {
  if (!module) module = std::make_unique<WindowModule>(rt);
  module->chats.watch_window_events(rt.app);
  bind_window_commands(rt.commands,
                       {rt.state, *rt.windows, *rt.windows, module->chats, module->popup, module->main, module->shaker});
  return module->state;
}

}  // namespace plova::linux_host
