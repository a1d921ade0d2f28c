/*
 * Runs the self-update and registers its two commands. run_update wraps run_steps, which checks
 * the build's own settings, then fetches and validates the manifest. It then downloads the
 * installer into the temporary folder, compares digests, starts the installer and hands over,
 * sending a phase before each stage. bind_update_commands runs the update on a worker and answers
 * the client only when the run did not hand over.
 */
#include "core/services/update_steps.hpp"

#include <memory>

#include "core/services/update_manifest.hpp"

namespace plova::update {
namespace {

bool is_host_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

UpdateOutcome failed(std::string_view message) { return {false, std::string(message)}; }

// Nothing touches the network until the build number and address are known, and make_room runs
// only after the manifest has passed every check.
UpdateOutcome run_steps(const UpdateSettings& settings, UpdatePlatform& platform) {
  const auto own_build = parse_build_number(settings.build_number);
  if (!own_build) return failed(kCantUpdateItself);
  const auto folder = downloads_folder_url(settings.backend_url);
  if (!folder) return failed(kNoUpdateAddress);

  platform.send_phase(kPhaseChecking);
  const auto fetched = platform.run_download_tool(
      download_tool_arguments(manifest_url(*folder, settings.platform_key, settings.now_seconds), std::nullopt));
  if (!fetched.started) return failed(kDownloadDidNotStart);
  if (fetched.exit_code != 0) return failed(kDownloadDidNotFinish);

  const auto manifest = read_latest_manifest(fetched.output);
  if (!manifest) return failed(kUnreadableDetails);
  // A manifest naming the same or an older build ends the run here, before its file and digest are
  // looked at.
  if (manifest->build <= *own_build) return failed(kAlreadyNewest);
  if (!manifest->sha256 || !manifest->file) return failed(kWebsiteOnly);
  const auto expected = normalized_sha256(*manifest->sha256);
  if (!expected || !valid_update_file_name(*manifest->file)) return failed(kUnreadableDetails);

  platform.send_phase(kPhaseDownloading);
  if (!platform.make_room()) return failed(kNoRoom);
  const auto path = platform.path_in_temporary_folder(*manifest->file);
  const auto downloaded = platform.run_download_tool(
      download_tool_arguments(installer_url(*folder, *manifest->file, manifest->build), path));
  if (!downloaded.started) return failed(kDownloadDidNotStart);
  if (downloaded.exit_code != 0) return failed(kDownloadDidNotFinish);

  const auto digest = platform.file_sha256(path);
  if (!digest) return failed(kCantCheck);
  if (*digest != *expected) {
    // Only a digest mismatch removes the folder; the other failures leave it in place for the next
    // make_room to clear.
    platform.remove_temporary_folder();
    return failed(kDigestMismatch);
  }

  platform.send_phase(kPhaseInstalling);
  if (!platform.start_installer(path, kInstallerArguments)) return failed(kInstallerDidNotStart);
  platform.send_phase(kPhaseRestarting);
  platform.hand_over();
  return {true, {}};
}

}  // namespace

std::optional<std::uint64_t> parse_build_number(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Checks that value*10+digit fits before computing it. "18446744073709551615" is accepted,
    // while "18446744073709551616" fails at its last digit because 1844674407370955161 exceeds
    // (UINT64_MAX−6)/10.
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::optional<std::string> downloads_folder_url(std::string_view backend_url) {
  while (!backend_url.empty() && is_space(backend_url.front())) backend_url.remove_prefix(1);
  while (!backend_url.empty() && is_space(backend_url.back())) backend_url.remove_suffix(1);
  while (!backend_url.empty() && backend_url.back() == '/') backend_url.remove_suffix(1);
  constexpr std::string_view scheme = "https://";
  if (!backend_url.starts_with(scheme)) return std::nullopt;
  const auto host = backend_url.substr(scheme.size());
  if (host.empty()) return std::nullopt;
  for (char c : host)
    if (!is_host_char(c)) return std::nullopt;
  return std::string(scheme) + std::string(host) + "/storage/v1/object/public/downloads";
}

std::string manifest_url(std::string_view folder_url, std::string_view platform_key, std::int64_t now_seconds) {
  return std::string(folder_url) + "/latest-" + std::string(platform_key) +
         ".json?t=" + std::to_string(now_seconds < 0 ? 0 : now_seconds);
}

std::string installer_url(std::string_view folder_url, std::string_view file, std::uint64_t build) {
  return std::string(folder_url) + "/" + std::string(file) + "?b=" + std::to_string(build);
}

std::vector<std::string> download_tool_arguments(const std::string& url, const std::optional<std::string>& output) {
  std::vector<std::string> args{"-fsSL",          "--proto", "=https", "--retry",        "2",
                                "--connect-timeout", "20",   "--max-time", "900", "--max-filesize",
                                "209715200"};
  // Without an output path the tool writes to standard output, which is how run_steps reads the
  // manifest.
  if (output) {
    args.push_back("-o");
    args.push_back(*output);
  }
  args.push_back(url);
  return args;
}

UpdateOutcome run_update(const UpdateSettings& settings, UpdatePlatform& platform) {
  try {
    return run_steps(settings, platform);
  } catch (...) {
    // Any exception from the platform or the helpers becomes the generic failure text, so the
    // caller still gets an UpdateOutcome.
    return failed(kStoppedUnexpectedly);
  }
}

void bind_update_commands(CommandRegistry& registry, UpdateCommandContext context) {
  // The context moves into a shared_ptr that every handler and queued job copies, so it stays
  // alive while a worker job still uses it.
  auto shared = std::make_shared<UpdateCommandContext>(std::move(context));
  registry.bind("install_update", [shared](const CommandCall&, CommandReply reply) {
    try {
      // The inner try also covers settings() throwing on the worker; the outer one covers
      // run_blocking failing to start a worker.
      shared->run_blocking([shared, reply] {
        UpdateOutcome outcome;
        try {
          outcome = run_update(shared->settings(), shared->platform);
        } catch (...) {
          outcome = failed(kStoppedUnexpectedly);
        }
        // After a hand-over the program is ending; there is nobody left to answer.
        if (!outcome.handed_over) reply(CommandResult::failure(outcome.message));
      });
    } catch (...) {
      reply(CommandResult::failure(std::string(kStoppedUnexpectedly)));
    }
  });
  registry.bind_sync("open_download_page", [shared](const CommandCall&) -> nlohmann::json {
    // Opens the fixed download page address from the context and ignores the call's arguments.
    shared->links.open_uri(shared->download_page_url);
    return nullptr;
  });
}

}  // namespace plova::update
