#pragma once
// Self-update: fetch the manifest again, download the installer with the system's command-line
// download tool, check its SHA-256 digest, start it and end the program. Every step that fails
// ends the run with one sentence the client shows as it stands. The platform does the I/O; the
// order of the steps and every decision live here.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/commands/command_registry.hpp"
#include "core/host_services.hpp"

namespace plova::update {

inline constexpr std::string_view kCantUpdateItself = "This build can't update itself.";
inline constexpr std::string_view kNoUpdateAddress = "This build doesn't know where updates live.";
inline constexpr std::string_view kDownloadDidNotStart = "Couldn't start the download.";
inline constexpr std::string_view kDownloadDidNotFinish =
    "The download didn't finish. Check your connection and try again.";
inline constexpr std::string_view kUnreadableDetails = "Couldn't read the update details.";
inline constexpr std::string_view kAlreadyNewest = "You already have the newest version.";
inline constexpr std::string_view kWebsiteOnly = "This update has to be downloaded from the website.";
inline constexpr std::string_view kNoRoom = "Couldn't make room for the download.";
inline constexpr std::string_view kCantCheck = "Couldn't check the download.";
inline constexpr std::string_view kDigestMismatch = "The download didn't check out. Try again in a few minutes.";
inline constexpr std::string_view kInstallerDidNotStart = "Couldn't start the installer. Download the update instead.";
inline constexpr std::string_view kStoppedUnexpectedly = "The update stopped unexpectedly.";

inline constexpr std::string_view kPhaseChecking = "checking";
inline constexpr std::string_view kPhaseDownloading = "downloading";
inline constexpr std::string_view kPhaseInstalling = "installing";
inline constexpr std::string_view kPhaseRestarting = "restarting";
inline constexpr std::string_view kProgressEvent = "update-progress";

// The name of the temporary folder inside the user's temporary folder.
inline constexpr std::string_view kTemporaryFolderName = "quorlbyzeph-update";
// What the installer is told: run without questions, restart plova afterwards, as an update.
inline const std::vector<std::string> kInstallerArguments{"/P", "/R", "/UPDATE"};

struct UpdateSettings {
  std::string build_number;  // the build's own number, as text
  std::string backend_url;   // the backend base address from the build settings
  std::string platform_key;  // names the manifest: latest-<platform_key>.json
  std::int64_t now_seconds = 0;  // seconds since 1970; the manifest address carries it
};

// A decimal number of 1 or more digits that fits 64 bits.
std::optional<std::uint64_t> parse_build_number(std::string_view text);
// "https://<host>/storage/v1/object/public/downloads", or nothing when the address, trimmed of
// whitespace and trailing slashes, is not "https://" followed by letters, digits, "-" and ".".
std::optional<std::string> downloads_folder_url(std::string_view backend_url);
std::string manifest_url(std::string_view folder_url, std::string_view platform_key, std::int64_t now_seconds);
std::string installer_url(std::string_view folder_url, std::string_view file, std::uint64_t build);
// The download tool's arguments: HTTPS only, redirects followed, HTTP errors fail, two retries,
// 20 s to connect, 900 s in all, at most 200 MiB; "-o <path>" when saving to a file.
std::vector<std::string> download_tool_arguments(const std::string& url, const std::optional<std::string>& output);

class UpdatePlatform {
 public:
  virtual ~UpdatePlatform() = default;
  struct ToolRun {
    bool started = false;
    int exit_code = -1;
    std::string output;  // standard output, the fetched content when no file was given
  };
  // Runs the download tool with these arguments and waits for it.
  virtual ToolRun run_download_tool(const std::vector<std::string>& arguments) = 0;
  virtual void send_phase(std::string_view phase) = 0;
  // Deletes the temporary folder with everything in it (ignoring failure), creates it again.
  virtual bool make_room() = 0;
  virtual std::string path_in_temporary_folder(const std::string& file) = 0;
  // The file's SHA-256 in lower-case hex, read in 8 KiB pieces; nothing when it can't be read.
  virtual std::optional<std::string> file_sha256(const std::string& path) = 0;
  virtual void remove_temporary_folder() = 0;
  // Starts the checked installer with these arguments without waiting for it.
  virtual bool start_installer(const std::string& path, const std::vector<std::string>& arguments) = 0;
  // Saves the state of every window and ends the program with exit code 0.
  virtual void hand_over() = 0;
};

struct UpdateOutcome {
  bool handed_over = false;
  std::string message;  // the failure text when not handed over
};

// Runs every step in order; an exception from the platform ends the run with
// kStoppedUnexpectedly, as a worker that died would.
UpdateOutcome run_update(const UpdateSettings& settings, UpdatePlatform& platform);

struct UpdateCommandContext {
  // Called at each run, so the manifest address carries the time of the run.
  std::function<UpdateSettings()> settings;
  UpdatePlatform& platform;
  LinkOpener& links;
  std::string download_page_url;
  // Runs a job on a worker thread; throws when no worker can be started.
  std::function<void(std::function<void()>)> run_blocking;
};

void bind_update_commands(CommandRegistry& registry, UpdateCommandContext context);

}  // namespace plova::update
