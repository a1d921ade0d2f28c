#include "linux/services/updater.hpp"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>

#include "generated/build_settings.hpp"
#include "linux/main_thread.hpp"

namespace plova::linux_host {
namespace {

std::vector<char*> argv_of(const std::string& program, const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return argv;
}

}  // namespace

LinuxUpdatePlatform::LinuxUpdatePlatform(EventSink& events, std::function<void()> hand_over)
    : events_(events), hand_over_(std::move(hand_over)) {}

std::string LinuxUpdatePlatform::folder() const {
  return (std::filesystem::path(g_get_tmp_dir()) / update::kTemporaryFolderName).string();
}

update::UpdatePlatform::ToolRun LinuxUpdatePlatform::run_download_tool(const std::vector<std::string>& arguments) {
  const std::string program = kDownloadTool;
  auto argv = argv_of(program, arguments);
  gchar* out = nullptr;
  gchar* err = nullptr;
  gint status = 0;
  GError* error = nullptr;
  // No shell: the arguments reach curl exactly as listed.
  const bool started = g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, &out, &err,
                                    &status, &error);
  ToolRun run;
  run.started = started;
  if (started) {
    run.output = out ? out : "";
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  g_free(out);
  g_free(err);
  g_clear_error(&error);
  return run;
}

void LinuxUpdatePlatform::send_phase(std::string_view phase) {
  events_.emit_to_all(update::kProgressEvent, std::string(phase));
}

bool LinuxUpdatePlatform::make_room() {
  remove_temporary_folder();
  // mkdir fails when anything is left in the way, so the folder used is always our own new one.
  return ::mkdir(folder().c_str(), 0700) == 0;
}

std::string LinuxUpdatePlatform::path_in_temporary_folder(const std::string& file) {
  return (std::filesystem::path(folder()) / file).string();
}

std::optional<std::string> LinuxUpdatePlatform::file_sha256(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
  unsigned char piece[8192];
  bool ok = true;
  for (;;) {
    const ssize_t n = ::read(fd, piece, sizeof piece);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    g_checksum_update(checksum, piece, n);
  }
  ::close(fd);
  std::optional<std::string> digest;
  if (ok) digest = g_checksum_get_string(checksum);  // lower-case hex
  g_checksum_free(checksum);
  return digest;
}

void LinuxUpdatePlatform::remove_temporary_folder() {
  std::error_code ignored;
  // remove_all removes symbolic links themselves, never what they point at.
  std::filesystem::remove_all(folder(), ignored);
}

bool LinuxUpdatePlatform::start_installer(const std::string& path, const std::vector<std::string>& arguments) {
  // Executable only now that its digest has been checked, and only for this user.
  if (::chmod(path.c_str(), 0700) != 0) return false;
  auto argv = argv_of(path, arguments);
  GError* error = nullptr;
  // Without DO_NOT_REAP_CHILD GLib detaches the child, so it outlives this process; setsid
  // keeps it out of our session's signals.
  const bool started = g_spawn_async(
      nullptr, argv.data(), nullptr, G_SPAWN_STDIN_FROM_DEV_NULL, [](gpointer) { setsid(); }, nullptr, nullptr,
      &error);
  g_clear_error(&error);
  return started;
}

void LinuxUpdatePlatform::hand_over() { run_on_main_thread(hand_over_); }

update::UpdateSettings linux_update_settings() {
  const auto now = std::time(nullptr);
  return {std::to_string(build::kBuildNumber), std::string(build::kBackendUrl), kUpdatePlatformKey,
          static_cast<std::int64_t>(now < 0 ? 0 : now)};
}

std::string linux_download_page() {
  std::string site(build::kMakerWebsiteUrl);
  while (!site.empty() && site.back() == '/') site.pop_back();
  return site + "/download/" + kUpdatePlatformKey;
}

}  // namespace plova::linux_host
