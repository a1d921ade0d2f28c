#pragma once
// The self-update's platform side on Linux.
//
// What the installer is here: the manifest is "latest-linux.json" (platform key "linux") and
// its `file` names a self-contained installer program for Linux (for example
// "plova-330-x86_64.run"), under the same file-name rule as on Windows. After its SHA-256 has
// been checked, the host marks it executable for the user only and starts it, detached, with
// the same three arguments "/P" "/R" "/UPDATE" (no questions, restart plova afterwards, update
// mode); what it then does is the installer's business.
//
// Downloads run through /usr/bin/curl with the same arguments as on Windows. The temporary
// folder is "quorlbyzeph-update" in the user's temporary folder; since /tmp is shared between
// users, it is created fresh with mode 0700 every run, and a folder that can't be removed and
// made again (for example one that belongs to someone else) stops the update.
#include <functional>
#include <string>

#include "core/host_services.hpp"
#include "core/services/update_steps.hpp"

namespace plova::linux_host {

inline constexpr const char* kDownloadTool = "/usr/bin/curl";
inline constexpr const char* kUpdatePlatformKey = "linux";

class LinuxUpdatePlatform : public update::UpdatePlatform {
 public:
  // `hand_over` runs on the main thread: save the window state and end the program with 0.
  LinuxUpdatePlatform(EventSink& events, std::function<void()> hand_over);

  ToolRun run_download_tool(const std::vector<std::string>& arguments) override;
  void send_phase(std::string_view phase) override;
  bool make_room() override;
  std::string path_in_temporary_folder(const std::string& file) override;
  std::optional<std::string> file_sha256(const std::string& path) override;
  void remove_temporary_folder() override;
  bool start_installer(const std::string& path, const std::vector<std::string>& arguments) override;
  void hand_over() override;

 private:
  std::string folder() const;

  EventSink& events_;
  std::function<void()> hand_over_;
};

// The settings of one run: this build's number and backend, the Linux manifest, the time now.
update::UpdateSettings linux_update_settings();
// The maker's download page for Linux.
std::string linux_download_page();

}  // namespace plova::linux_host
