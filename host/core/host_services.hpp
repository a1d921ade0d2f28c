#pragma once
// What the platform layer provides to command handlers. Handlers in core see only these
// interfaces, so they are tested with plain fakes and never touch a window themselves.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace plova {

class EventSink {
 public:
  virtual ~EventSink() = default;
  // To every open window.
  virtual void emit_to_all(std::string_view event, const nlohmann::json& payload) = 0;
  // To one window; dropped without a trace when no window has that label.
  virtual void emit_to(std::string_view label, std::string_view event, const nlohmann::json& payload) = 0;
};

class LinkOpener {
 public:
  virtual ~LinkOpener() = default;
  // Hands the address to the desktop's default handler; false when that failed.
  virtual bool open_uri(const std::string& uri) = 0;
};

class MainWindowControl {
 public:
  virtual ~MainWindowControl() = default;
  // Un-minimize, show and focus the window "main", ignoring every step's failure; nothing
  // happens when there is no main window.
  virtual void show_main_window() = 0;
};

}  // namespace plova
