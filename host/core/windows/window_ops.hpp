#pragma once
// The window operations the window commands need from the platform. Reads answer nothing when
// the window is gone or the value cannot be read; actions on a missing window do nothing, so
// every failure is dropped the way the commands promise.
#include <optional>
#include <string>

#include "core/windows/chat_window_rules.hpp"
#include "core/windows/geometry.hpp"

namespace plova {

struct ChatWindowSpec {
  std::string label;  // "chat-" + a valid friend id
  std::string title;
  std::optional<Point> position_logical;  // nothing: the desktop (or a remembered place) decides
};

class ChatWindowOps {
 public:
  virtual ~ChatWindowOps() = default;
  // Un-minimizes, shows and focuses the window with this label; false when there is none.
  virtual bool bring_forward(const std::string& label) = 0;
  virtual int count_chat_windows() = 0;
  virtual std::optional<MainWindowFrame> main_window_frame() = 0;
  // The full bounds, in physical pixels, of the monitor the main window is on.
  virtual std::optional<Rect> main_window_monitor() = 0;
  // Creates the window and shows it focused; false when creating it failed.
  virtual bool create_chat_window(const ChatWindowSpec& spec) = 0;
  // A close request to every chat window, as if the user had clicked its close box.
  virtual void close_chat_windows() = 0;
};

class PopupOps {
 public:
  virtual ~PopupOps() = default;
  virtual bool popup_exists() = 0;
  // Shows the existing popup where it is, without taking the focus.
  virtual void show_popup() = 0;
  // The monitor the main window is on, or else the primary one.
  virtual std::optional<Monitor> popup_monitor() = 0;
  virtual bool create_popup(const std::optional<Point>& position_logical) = 0;
  // A close request, as if by the popup's own close box.
  virtual void close_popup() = 0;
};

// The window "main", as the nudge and the layout commands see it. Only the methods the shake
// uses (outer_position, scale_factor, move_outer_physical) are called from the shake thread;
// the platform posts them to its event loop.
class MainWindowOps {
 public:
  virtual ~MainWindowOps() = default;
  virtual bool exists() = 0;
  virtual std::optional<bool> is_visible() = 0;
  virtual std::optional<bool> is_minimized() = 0;
  virtual std::optional<bool> is_maximized() = 0;
  virtual std::optional<bool> is_fullscreen() = 0;
  virtual std::optional<bool> has_focus() = 0;
  // Informational attention: the desktop marks the window until the user brings it forward.
  virtual void request_attention() = 0;
  virtual std::optional<double> scale_factor() = 0;
  virtual std::optional<Size> inner_size_physical() = 0;
  virtual std::optional<Point> outer_position_physical() = 0;
  virtual std::optional<Rect> monitor_physical() = 0;
  virtual void resize_inner_logical(Size size) = 0;
  virtual void move_outer_logical(Point position) = 0;
  virtual void move_outer_physical(Point position) = 0;
};

}  // namespace plova
