/*
 * Writes, reads and judges a desktop autostart entry that launches the program with the
 * quiet-start flag, and binds the three Bridge-scope autostart services to an AutostartStore.
 * autostart_entry_text builds the file text: it quotes the program path for Exec, then applies the
 * key-file escapes. autostart_entry_approved parses an existing text to decide whether the entry
 * is active. The bound handlers only read, rewrite or remove the whole entry.
 */
#include "core/services/autostart_entry.hpp"

#include <string_view>

#include "core/app_identity.hpp"
#include "core/commands/command_table.hpp"

namespace plova {
namespace {

constexpr std::string_view kEntryGroup = "[Desktop Entry]";

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The key file's general string escapes, applied after the Exec quoting.
std::string escape_string_value(std::string_view value) {
  std::string out;
  for (char c : value) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

std::string autostart_entry_file_name() { return std::string(kAppIdentifier) + ".desktop"; }

std::string quote_exec_argument(std::string_view argument) {
  // Always quoted, so spaces and the other reserved characters are safe; inside the quotes
  // ", `, $ and \ take a backslash, and % is a field code unless doubled.
  std::string out = "\"";
  // For example, /a b/x$%y becomes "/a b/x\$%%y", quotes included.
  for (char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    if (c == '%') out += '%';
    out += c;
  }
  return out + "\"";
}

std::string autostart_entry_text(std::string_view program_path) {
  std::string text;
  text += std::string(kEntryGroup) + "\n";
  text += "Type=Application\n";
  text += "Name=" + std::string(kProductName) + "\n";
  // The two layers stack: the backslash added by the Exec quoting is doubled again, so a $ in the
  // path is written as \\$ in the file.
  text += "Exec=" + escape_string_value(quote_exec_argument(program_path) + " " + std::string(kHiddenFlag)) + "\n";
  text += "Terminal=false\n";
  text += "X-GNOME-Autostart-enabled=true\n";
  return text;
}

bool autostart_entry_approved(std::string_view text) {
  bool in_entry = false;
  bool seen_entry = false;
  bool hidden = false;
  bool disabled = false;
  while (!text.empty()) {
    const auto end = text.find('\n');
    auto line = trim(text.substr(0, end));
    // The last line may lack a newline; it is still read, and then the loop ends.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      // Entering any other group stops key reading until the entry group appears again. seen_entry
      // records whether the entry group appeared at all.
      in_entry = line == kEntryGroup;
      seen_entry = seen_entry || in_entry;
      continue;
    }
    if (!in_entry) continue;
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    const auto key = trim(line.substr(0, eq));
    const auto value = trim(line.substr(eq + 1));
    // Key-file booleans are "true"/"false"; GLib also reads "1"/"0".
    const bool is_true = value == "true" || value == "1";
    const bool is_false = value == "false" || value == "0";
    if (key == "Hidden") hidden = is_true;
    if (key == "X-GNOME-Autostart-enabled") disabled = is_false;
  }
  // An empty text, or one without the entry group, is not approved.
  return seen_entry && !hidden && !disabled;
}

void bind_autostart_commands(CommandRegistry& registry, AutostartStore& store, std::string program_path) {
  registry.bind_sync(kAutostartIsEnabled, [&store](const CommandCall&) -> nlohmann::json {
    const auto text = store.read_entry();
    // When there is no stored entry, the answer is false.
    return text && autostart_entry_approved(*text);
  });
  registry.bind_sync(kAutostartEnable, [&store, program_path](const CommandCall&) -> nlohmann::json {
    // Writing the whole entry again also clears a switch-off the user made in the settings.
    store.write_entry(autostart_entry_text(program_path));
    return nullptr;
  });
  registry.bind_sync(kAutostartDisable, [&store](const CommandCall&) -> nlohmann::json {
    store.remove_entry();
    return nullptr;
  });
}

}  // namespace plova
