/*
 * Opens an address with the desktop's default handler through GIO and reports only whether the
 * launch succeeded.
 */
#include "linux/link_opener.hpp"

#include <gio/gio.h>

#include "linux/gobject_ptr.hpp"

namespace plova::linux_host {
namespace {

class DesktopLinkOpener : public LinkOpener {
 public:
  bool open_uri(const std::string& uri) override {
    GError* raw = nullptr;
    const bool opened = g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &raw);
    // Held only so the error is freed; its message is not passed on.
    GErrorPtr error(raw);
    return opened;
  }
};

}  // namespace

std::unique_ptr<LinkOpener> make_desktop_link_opener() { return std::make_unique<DesktopLinkOpener>(); }

}  // namespace plova::linux_host
