/*
 * Reads, writes and removes the login autostart entry, whose folder and path are fixed when the
 * object is constructed. A missing or unreadable file reads as no entry, while failing to create
 * the folder, write or remove throws HostError with a message. running_program_path supplies the
 * executable named in the entry.
 */
#include "linux/services/autostart_file.hpp"

#include <errno.h>
#include <glib.h>
#include <glib/gstdio.h>

#include "core/host_error.hpp"
#include "linux/gobject_ptr.hpp"

namespace plova::linux_host {

AutostartFile::AutostartFile()
    : folder_(std::string(g_get_user_config_dir()) + "/autostart"), path_(folder_ + "/" + autostart_entry_file_name()) {}

std::optional<std::string> AutostartFile::read_entry() {
  gchar* contents = nullptr;
  gsize length = 0;
  // Any read failure, a missing file included, gives nullopt.
  if (!g_file_get_contents(path_.c_str(), &contents, &length, nullptr)) return std::nullopt;
  std::string text(contents, length);
  g_free(contents);
  return text;
}

void AutostartFile::write_entry(const std::string& text) {
  if (g_mkdir_with_parents(folder_.c_str(), 0700) != 0)
    throw HostError("Couldn't create " + folder_ + ": " + g_strerror(errno));
  GError* raw = nullptr;
  // Written to a temporary file and renamed, so a half-written entry never exists.
  if (!g_file_set_contents(path_.c_str(), text.c_str(), static_cast<gssize>(text.size()), &raw)) {
    GErrorPtr error(raw);
    throw HostError(error ? error->message : "Couldn't write " + path_);
  }
}

void AutostartFile::remove_entry() {
  // A file that is already gone counts as removed, so removing twice does not throw.
  if (g_unlink(path_.c_str()) != 0 && errno != ENOENT)
    throw HostError("Couldn't remove " + path_ + ": " + g_strerror(errno));
}

std::string running_program_path() {
  GCharPtr path(g_file_read_link("/proc/self/exe", nullptr));
  // Falls back to the bare program name when the link can't be read.
  return path ? path.get() : "plova";
}

}  // namespace plova::linux_host
