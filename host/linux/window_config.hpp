#pragma once
// How a program window is created. Sizes are logical pixels.
#include <optional>
#include <string>

#include "core/app_origin.hpp"
#include "core/app_identity.hpp"

namespace plova::linux_host {

struct WindowConfig {
  std::string label;
  std::string title = std::string(kProductName);
  int width = 390;
  int height = 720;
  int min_width = 0;
  int min_height = 0;
  std::optional<int> x, y;  // a remembered place; without one the window is centred
  bool resizable = true;
  bool decorated = true;
  bool skip_taskbar = false;
  bool always_on_top = false;
  bool focus_on_show = true;
  std::string page = std::string(kAppPageUri);
};

// The main window: "plova", 390 x 720, never smaller than 340 x 520, centred on first run.
WindowConfig main_window_config();

}  // namespace plova::linux_host
