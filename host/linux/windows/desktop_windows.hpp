#pragma once
// The window operations of the window commands on GTK: chat windows, the popup card and the
// main window's nudge and layout, all through the host's window registry.
#include <memory>

#include "core/windows/window_ops.hpp"
#include "linux/window_registry.hpp"

namespace plova::linux_host {

class WindowStateKeeper;

class DesktopChatWindows : public ChatWindowOps {
 public:
  explicit DesktopChatWindows(WindowRegistry& windows) : windows_(windows) {}

  bool bring_forward(const std::string& label) override;
  int count_chat_windows() override;
  std::optional<MainWindowFrame> main_window_frame() override;
  std::optional<Rect> main_window_monitor() override;
  bool create_chat_window(const ChatWindowSpec& spec) override;
  void close_chat_windows() override;

  // Window events of chat windows: "chat-dismissed" on a close request, "chat-closed" once
  // destroyed. When the program ends, open chat windows are destroyed without a close request,
  // so they report only "chat-closed".
  void watch_window_events(GtkApplication* app);

 private:
  WindowRegistry& windows_;
};

class DesktopPopup : public PopupOps {
 public:
  explicit DesktopPopup(WindowRegistry& windows) : windows_(windows) {}

  bool popup_exists() override;
  void show_popup() override;
  std::optional<Monitor> popup_monitor() override;
  bool create_popup(const std::optional<Point>& position_logical) override;
  void close_popup() override;

 private:
  WindowRegistry& windows_;
};

// Safe to call from the shake thread for the reads and moves it uses: those run on the event
// loop, the thread waiting for the reads.
class DesktopMainWindow : public MainWindowOps {
 public:
  explicit DesktopMainWindow(WindowRegistry& windows);

  bool exists() override;
  std::optional<bool> is_visible() override;
  std::optional<bool> is_minimized() override;
  std::optional<bool> is_maximized() override;
  std::optional<bool> is_fullscreen() override;
  std::optional<bool> has_focus() override;
  void request_attention() override;
  std::optional<double> scale_factor() override;
  std::optional<Size> inner_size_physical() override;
  std::optional<Point> outer_position_physical() override;
  std::optional<Rect> monitor_physical() override;
  void resize_inner_logical(Size size) override;
  void move_outer_logical(Point position) override;
  void move_outer_physical(Point position) override;

 private:
  GtkWindow* main_window() const;
  WindowRegistry& windows_;
};

}  // namespace plova::linux_host
