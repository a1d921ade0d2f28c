#pragma once
// Start at login through an XDG autostart entry: a desktop entry in the user's autostart folder
// that starts this program with "--hidden". Whether it counts as on depends on the user's
// approval, which desktops record in the entry itself: "Hidden=true" or
// "X-GNOME-Autostart-enabled=false" mean the user switched it off in the session settings.
#include <optional>
#include <string>
#include <string_view>

#include "core/commands/command_registry.hpp"

namespace plova {

// The file name inside $XDG_CONFIG_HOME/autostart.
std::string autostart_entry_file_name();
// A complete, approved entry that starts `program_path` with "--hidden".
std::string autostart_entry_text(std::string_view program_path);
// One argument of an Exec line, quoted and escaped as the desktop entry format wants it.
std::string quote_exec_argument(std::string_view argument);
// True when the text is a desktop entry that the user has not switched off.
bool autostart_entry_approved(std::string_view text);

class AutostartStore {
 public:
  virtual ~AutostartStore() = default;
  // The entry's text, or nothing when there is no entry or it can't be read.
  virtual std::optional<std::string> read_entry() = 0;
  // These throw HostError with the file system's own error text.
  virtual void write_entry(const std::string& text) = 0;
  virtual void remove_entry() = 0;  // a missing entry is not an error
};

void bind_autostart_commands(CommandRegistry& registry, AutostartStore& store, std::string program_path);

}  // namespace plova
