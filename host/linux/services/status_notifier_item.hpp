#pragma once
// The tray icon as a StatusNotifierItem on the session bus, with its menu exported through the
// dbusmenu protocol, for desktops whose panel hosts such items (KDE, GNOME with the AppIndicator
// extension, most wlroots bars). The item registers with the StatusNotifierWatcher whenever one
// is on the bus and reports whether a registration holds, so the tray can fall back to an
// XEmbed icon where there is none.
#include <gio/gio.h>

#include <functional>
#include <string>
#include <vector>

namespace plova::linux_host {

struct TrayMenuEntry {
  std::string id;     // "open", "quit"; empty for a separator
  std::string label;
};

class StatusNotifierItem {
 public:
  struct Callbacks {
    std::function<void()> activate;                         // a primary click on the icon
    std::function<void(const std::string& id)> menu_item;   // a menu entry was chosen
    std::function<void()> context_menu;                     // the host asks the item for its own menu
    std::function<void(bool registered)> registration;      // the watcher took or dropped the item
  };

  // `argb_pixels` is the icon in the protocol's form: ARGB32 in network byte order.
  StatusNotifierItem(std::string id, std::string title, std::string tooltip, int icon_size,
                     std::vector<unsigned char> argb_pixels, std::vector<TrayMenuEntry> menu, Callbacks callbacks);
  ~StatusNotifierItem();
  StatusNotifierItem(const StatusNotifierItem&) = delete;
  StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

  void set_tooltip(const std::string& text);
  const std::string& tooltip() const { return tooltip_; }
  bool registered() const { return registered_; }

 private:
  static void on_bus_acquired(GDBusConnection*, const gchar*, gpointer);
  static void on_name_acquired(GDBusConnection*, const gchar*, gpointer);
  static void on_name_lost(GDBusConnection*, const gchar*, gpointer);
  static void on_watcher_appeared(GDBusConnection*, const gchar*, const gchar*, gpointer);
  static void on_watcher_vanished(GDBusConnection*, const gchar*, gpointer);
  static void on_item_method(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
                             GDBusMethodInvocation*, gpointer);
  static GVariant* on_item_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                    GError**, gpointer);
  static void on_menu_method(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
                             GDBusMethodInvocation*, gpointer);
  static GVariant* on_menu_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                    GError**, gpointer);

  void register_with_watcher();
  void set_registered(bool registered);
  GVariant* pixmap() const;
  GVariant* tooltip_variant() const;
  GVariant* menu_item_variant(std::size_t index, bool with_children) const;
  GVariant* menu_properties(int id) const;
  void menu_event(int id, const std::string& event);

  std::string id_, title_, tooltip_;
  int icon_size_;
  std::vector<unsigned char> pixels_;
  std::vector<TrayMenuEntry> menu_;
  Callbacks callbacks_;
  std::string bus_name_;
  GDBusConnection* connection_ = nullptr;  // owned by the name owner
  GDBusNodeInfo* item_info_ = nullptr;
  GDBusNodeInfo* menu_info_ = nullptr;
  guint owner_id_ = 0;
  guint watch_id_ = 0;
  guint item_registration_ = 0;
  guint menu_registration_ = 0;
  bool registered_ = false;
  bool decided_ = false;
  GCancellable* cancellable_ = nullptr;
};

}  // namespace plova::linux_host
