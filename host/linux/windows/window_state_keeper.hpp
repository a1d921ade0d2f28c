#pragma once
// The window-state facility: remembers size, position and maximized state of every window by
// label in "$XDG_CONFIG_HOME/com.quorlbyzeph.messenger/.window-state.json", gives a window its
// remembered place when it is created (after the host's own placement, so a remembered place
// wins) and writes the file on exit and whenever another module asks.
#include <gtk/gtk.h>

#include <string>

#include "core/windows/window_state.hpp"
#include "core/windows/window_state_saver.hpp"
#include "linux/window_registry.hpp"

namespace plova::linux_host {

class WindowStateKeeper : public WindowStateSaver {
 public:
  // Reads the file; a missing or unreadable one means no remembered places. Lives as long as the
// application, whose "shutdown" writes the file.
  WindowStateKeeper(GtkApplication* app, WindowRegistry& windows, std::string file_path = default_file_path());

  void save_window_state() override;

  static std::string default_file_path();
  const std::string& file_path() const { return file_path_; }

 private:
  void restore(HostWindow& w);
  void follow(GtkWindow* window, const std::string& label);
  static gboolean on_configure(GtkWidget* widget, GdkEvent*, gpointer self);
  static gboolean on_state(GtkWidget* widget, GdkEvent*, gpointer self);

  GtkApplication* app_;
  WindowRegistry& windows_;
  std::string file_path_;
  WindowStateBook book_;
};

}  // namespace plova::linux_host
