#pragma once
// Writes the remembered size, position and maximized state of every window to the window-state
// file now. Called on exit by the window module itself, and by other modules when the program
// may end without an orderly exit: hiding the main window to the tray, handing over to an
// update installer. Call it on the main thread.
namespace plova {

class WindowStateSaver {
 public:
  virtual ~WindowStateSaver() = default;
  virtual void save_window_state() = 0;
};

}  // namespace plova
