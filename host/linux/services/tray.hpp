#pragma once
// The one tray icon "main-tray": tooltip, left click shows the main window, right-click menu
// "Open plova" / "Quit plova". It lives as a StatusNotifierItem where the panel hosts those,
// and as an XEmbed icon (GtkStatusIcon) in a classic system tray otherwise; both show the same
// tooltip and act on the same clicks. The unread count also goes to the launcher entry badge,
// and closing the main window hides it while close-to-tray is on.
#include <gtk/gtk.h>

#include <memory>
#include <string>

#include "core/services/tray_commands.hpp"
#include "linux/gobject_ptr.hpp"
#include "linux/services/status_notifier_item.hpp"

namespace plova {
class WindowStateSaver;
}

namespace plova::linux_host {

struct HostRuntime;

class Tray : public UnreadIndicators {
 public:
  Tray(HostRuntime& runtime, WindowStateSaver* window_state);
  ~Tray() override;

  // The setup step: builds the menu and the icon. Throws HostError when the icon can't be made.
  void build();

  void set_tray_tooltip(const std::string& text) override;
  void set_launcher_badge(const LauncherBadge& badge) override;

  // What tests look at.
  struct Snapshot {
    bool built = false;
    std::string tooltip;  // the XEmbed icon's tooltip text
    bool status_notifier_registered = false;
    bool xembed_visible = false;
    bool xembed_embedded = false;
    GdkRectangle xembed_area{};
  };
  Snapshot snapshot() const;
  void choose(const std::string& id);  // a menu entry, as if the user picked it

 private:
  void show_xembed(bool visible);
  bool close_main_to_tray();

  HostRuntime& runtime_;
  WindowStateSaver* window_state_;
  std::string tooltip_;
  GObjectPtr<GtkWidget> menu_;
  GObjectPtr<GObject> xembed_icon_;  // a GtkStatusIcon, deprecated in GTK 3 but the XEmbed path
  std::unique_ptr<StatusNotifierItem> status_notifier_;
};

}  // namespace plova::linux_host
