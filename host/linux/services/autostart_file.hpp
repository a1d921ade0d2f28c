#pragma once
// Start at login as an XDG autostart entry: $XDG_CONFIG_HOME/autostart/com.quorlbyzeph.messenger.desktop.
#include <string>

#include "core/services/autostart_entry.hpp"

namespace plova::linux_host {

class AutostartFile : public AutostartStore {
 public:
  AutostartFile();
  std::optional<std::string> read_entry() override;
  void write_entry(const std::string& text) override;
  void remove_entry() override;

 private:
  std::string folder_;
  std::string path_;
};

// The running program's own executable, for the entry's Exec line.
std::string running_program_path();

}  // namespace plova::linux_host
