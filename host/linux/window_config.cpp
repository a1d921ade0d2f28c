/*
 * Builds the main window's configuration: the main label, 390 x 720, with a 340 x 520 minimum.
 */
#include "linux/window_config.hpp"

#include "core/window_label.hpp"

namespace plova::linux_host {

WindowConfig main_window_config() {
  WindowConfig config;
  config.label = std::string(kMainLabel);
  config.width = 390;
  config.height = 720;
  config.min_width = 340;
  config.min_height = 520;
  return config;
}

}  // namespace plova::linux_host
