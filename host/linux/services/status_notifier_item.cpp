/*
 * Publishes a tray icon on the session bus as a StatusNotifierItem object, with a menu object
 * beside it. The constructor asks for a per-process bus name; when the bus connection comes, both
 * objects are exported, and when the name is owned, the watcher name is watched, so the item
 * registers each time a watcher appears. set_registered passes the outcome to the registration
 * callback, always for the first answer and later only on a change. Property reads are answered
 * from the values given at construction, with the tooltip the only one that changes, and method
 * calls turn primary clicks, menu requests and menu clicks into callbacks.
 */
#include "linux/services/status_notifier_item.hpp"

#include <unistd.h>

namespace plova::linux_host {
namespace {

// Paths the two objects are exported under; the item's Menu property points hosts at kMenuPath.
constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kMenuPath = "/MenuBar";
// Used as the bus name and also as the interface name in the RegisterStatusNotifierItem call.
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";

// Parsed once in the constructor; its first interface is the one exported at kItemPath.
constexpr const char* kItemXml = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>)xml";

constexpr const char* kMenuXml = R"xml(<node>
  <interface name="com.canonical.dbusmenu">
    <property name="Version" type="u" access="read"/>
    <property name="TextDirection" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="IconThemePath" type="as" access="read"/>
    <method name="GetLayout">
      <arg type="i" name="parentId" direction="in"/>
      <arg type="i" name="recursionDepth" direction="in"/>
      <arg type="as" name="propertyNames" direction="in"/>
      <arg type="u" name="revision" direction="out"/>
      <arg type="(ia{sv}av)" name="layout" direction="out"/>
    </method>
    <method name="GetGroupProperties">
      <arg type="ai" name="ids" direction="in"/>
      <arg type="as" name="propertyNames" direction="in"/>
      <arg type="a(ia{sv})" name="properties" direction="out"/>
    </method>
    <method name="GetProperty">
      <arg type="i" name="id" direction="in"/>
      <arg type="s" name="name" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>
    <method name="Event">
      <arg type="i" name="id" direction="in"/>
      <arg type="s" name="eventId" direction="in"/>
      <arg type="v" name="data" direction="in"/>
      <arg type="u" name="timestamp" direction="in"/>
    </method>
    <method name="EventGroup">
      <arg type="a(isvu)" name="events" direction="in"/>
      <arg type="ai" name="idErrors" direction="out"/>
    </method>
    <method name="AboutToShow">
      <arg type="i" name="id" direction="in"/>
      <arg type="b" name="needUpdate" direction="out"/>
    </method>
    <method name="AboutToShowGroup">
      <arg type="ai" name="ids" direction="in"/>
      <arg type="ai" name="updatesNeeded" direction="out"/>
      <arg type="ai" name="idErrors" direction="out"/>
    </method>
    <signal name="ItemsPropertiesUpdated">
      <arg type="a(ia{sv})" name="updatedProps"/>
      <arg type="a(ias)" name="removedProps"/>
    </signal>
    <signal name="LayoutUpdated">
      <arg type="u" name="revision"/>
      <arg type="i" name="parent"/>
    </signal>
    <signal name="ItemActivationRequested">
      <arg type="i" name="id"/>
      <arg type="u" name="timestamp"/>
    </signal>
  </interface>
</node>)xml";

// Menu entry ids on the bus: 0 is the root, entry i of the menu is i + 1.
constexpr int kRootId = 0;

// A floating empty pixmap array for the properties that carry no image.
GVariant* empty_pixmaps() { return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0); }

}  // namespace

// Bus name ownership is asynchronous, and every callback receives this object's address, so the
// object must not move while the name is owned.
StatusNotifierItem::StatusNotifierItem(std::string id, std::string title, std::string tooltip, int icon_size,
                                       std::vector<unsigned char> argb_pixels, std::vector<TrayMenuEntry> menu,
                                       Callbacks callbacks)
    : id_(std::move(id)),
      title_(std::move(title)),
      tooltip_(std::move(tooltip)),
      icon_size_(icon_size),
      pixels_(std::move(argb_pixels)),
      menu_(std::move(menu)),
      callbacks_(std::move(callbacks)),
      bus_name_("org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-1") {
  item_info_ = g_dbus_node_info_new_for_xml(kItemXml, nullptr);
  menu_info_ = g_dbus_node_info_new_for_xml(kMenuXml, nullptr);
  // Lets the destructor abandon a pending watcher call.
  cancellable_ = g_cancellable_new();
  owner_id_ = g_bus_own_name(G_BUS_TYPE_SESSION, bus_name_.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE, &on_bus_acquired,
                             &on_name_acquired, &on_name_lost, this, nullptr);
}

// The pending registration call is cancelled first, so its callback returns without touching this
// object; the exports and the name follow.
StatusNotifierItem::~StatusNotifierItem() {
  g_cancellable_cancel(cancellable_);
  g_object_unref(cancellable_);
  if (watch_id_) g_bus_unwatch_name(watch_id_);
  if (connection_) {
    if (item_registration_) g_dbus_connection_unregister_object(connection_, item_registration_);
    if (menu_registration_) g_dbus_connection_unregister_object(connection_, menu_registration_);
  }
  if (owner_id_) g_bus_unown_name(owner_id_);
  g_dbus_node_info_unref(item_info_);
  g_dbus_node_info_unref(menu_info_);
}

void StatusNotifierItem::on_bus_acquired(GDBusConnection* connection, const gchar*, gpointer data) {
  auto* self = static_cast<StatusNotifierItem*>(data);
  // The connection is borrowed, not referenced; it is only used while the name ownership lasts.
  self->connection_ = connection;
  // Static because GDBus keeps pointers to these tables for as long as the objects are exported.
  static const GDBusInterfaceVTable item_vtable{&on_item_method, &on_item_property, nullptr, {}};
  static const GDBusInterfaceVTable menu_vtable{&on_menu_method, &on_menu_property, nullptr, {}};
  // The ids are kept for the destructor; zero means the export did not happen and nothing is
  // unregistered.
  self->item_registration_ = g_dbus_connection_register_object(
      connection, kItemPath, self->item_info_->interfaces[0], &item_vtable, self, nullptr, nullptr);
  self->menu_registration_ = g_dbus_connection_register_object(
      connection, kMenuPath, self->menu_info_->interfaces[0], &menu_vtable, self, nullptr, nullptr);
}

void StatusNotifierItem::on_name_acquired(GDBusConnection* connection, const gchar*, gpointer data) {
  auto* self = static_cast<StatusNotifierItem*>(data);
  // The watch is set up only once, even if the name is acquired again.
  if (self->watch_id_) return;
  // The watcher may come and go (a panel restarting); register again every time it appears.
  self->watch_id_ = g_bus_watch_name_on_connection(connection, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                                   &on_watcher_appeared, &on_watcher_vanished, self, nullptr);
}

void StatusNotifierItem::on_name_lost(GDBusConnection*, const gchar*, gpointer data) {
  // No session bus, or the name is taken: there is no StatusNotifierItem for this process.
  static_cast<StatusNotifierItem*>(data)->set_registered(false);
}

void StatusNotifierItem::on_watcher_appeared(GDBusConnection*, const gchar*, const gchar*, gpointer data) {
  // Runs on every appearance, so a restarted watcher learns of the item again.
  static_cast<StatusNotifierItem*>(data)->register_with_watcher();
}

void StatusNotifierItem::on_watcher_vanished(GDBusConnection*, const gchar*, gpointer data) {
  static_cast<StatusNotifierItem*>(data)->set_registered(false);
}

void StatusNotifierItem::register_with_watcher() {
  // Asynchronous, with no timeout limit of its own, and tied to cancellable_ so destruction can
  // cut it off.
  g_dbus_connection_call(
      connection_, kWatcherName, kWatcherPath, kWatcherName, "RegisterStatusNotifierItem",
      g_variant_new("(s)", bus_name_.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, cancellable_,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
        // Cancellation happens only in the destructor, so data may already be gone and must not be
        // used.
        if (error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
          g_error_free(error);
          return;  // the item is gone
        }
        // Any reply means registered; any other error means not registered.
        static_cast<StatusNotifierItem*>(data)->set_registered(reply != nullptr);
        if (reply) g_variant_unref(reply);
        if (error) g_error_free(error);
      },
      this);
}

// Example: the first answer, false, sets decided_ and calls back with false; a second false is
// dropped, and a later true calls back with true.
void StatusNotifierItem::set_registered(bool registered) {
  // The first answer always counts: the tray waits for it before showing any icon.
  if (decided_ && registered_ == registered) return;
  decided_ = true;
  registered_ = registered;
  if (callbacks_.registration) callbacks_.registration(registered);
}

void StatusNotifierItem::set_tooltip(const std::string& text) {
  // Hosts re-read the ToolTip property after the NewToolTip signal.
  tooltip_ = text;
  // Before the bus is acquired, the text is only stored and is read when a host first asks.
  if (connection_)
    g_dbus_connection_emit_signal(connection_, nullptr, kItemPath, "org.kde.StatusNotifierItem", "NewToolTip",
                                  nullptr, nullptr);
}

// One image whose width and height are both icon_size_, carrying the pixel bytes copied into a
// byte array.
GVariant* StatusNotifierItem::pixmap() const {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("a(iiay)"));
  GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, pixels_.data(), pixels_.size(), 1);
  g_variant_builder_add(&builder, "(ii@ay)", icon_size_, icon_size_, bytes);
  return g_variant_builder_end(&builder);
}

GVariant* StatusNotifierItem::tooltip_variant() const {
  // Title and description are the other way round from the fields: the icon name and description
  // are empty, and the tooltip text goes in the title slot.
  return g_variant_new("(s@a(iiay)ss)", "", empty_pixmaps(), tooltip_.c_str(), "");
}

void StatusNotifierItem::on_item_method(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                        const gchar* method, GVariant*, GDBusMethodInvocation* invocation,
                                        gpointer data) {
  auto* self = static_cast<StatusNotifierItem*>(data);
  const std::string name = method;
  // Answered with an empty reply first, so the caller's call completes before any callback runs;
  // the x and y arguments are ignored.
  g_dbus_method_invocation_return_value(invocation, nullptr);
  // Only the primary click and the menu request do something; middle click and scrolling don't.
  if (name == "Activate" && self->callbacks_.activate) self->callbacks_.activate();
  if (name == "ContextMenu" && self->callbacks_.context_menu) self->callbacks_.context_menu();
}

GVariant* StatusNotifierItem::on_item_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                               const gchar* property, GError** error, gpointer data) {
  // Apart from Id, Title, IconPixmap and ToolTip, every property has a fixed value.
  auto* self = static_cast<StatusNotifierItem*>(data);
  const std::string name = property;
  if (name == "Category") return g_variant_new_string("Communications");
  if (name == "Id") return g_variant_new_string(self->id_.c_str());
  if (name == "Title") return g_variant_new_string(self->title_.c_str());
  if (name == "Status") return g_variant_new_string("Active");
  if (name == "WindowId") return g_variant_new_int32(0);
  if (name == "IconPixmap") return self->pixmap();
  if (name == "OverlayIconPixmap" || name == "AttentionIconPixmap") return empty_pixmaps();
  if (name == "IconName" || name == "OverlayIconName" || name == "AttentionIconName" || name == "AttentionMovieName")
    return g_variant_new_string("");
  if (name == "ToolTip") return self->tooltip_variant();
  if (name == "ItemIsMenu") return g_variant_new_boolean(FALSE);
  if (name == "Menu") return g_variant_new_object_path(kMenuPath);
  // Any name not listed is reported as an unknown property.
  g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "No property %s", property);
  return nullptr;
}

// A separator is an entry with an empty id. Example: with three entries, id 2 describes menu_[1].
// The id must lie between 0 and the entry count, which every caller checks or ensures.
GVariant* StatusNotifierItem::menu_properties(int id) const {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
  if (id == kRootId) {
    g_variant_builder_add(&builder, "{sv}", "children-display", g_variant_new_string("submenu"));
  } else {
    const auto& entry = menu_[static_cast<std::size_t>(id - 1)];
    if (entry.id.empty()) {
      g_variant_builder_add(&builder, "{sv}", "type", g_variant_new_string("separator"));
    } else {
      g_variant_builder_add(&builder, "{sv}", "label", g_variant_new_string(entry.label.c_str()));
      g_variant_builder_add(&builder, "{sv}", "enabled", g_variant_new_boolean(TRUE));
      g_variant_builder_add(&builder, "{sv}", "visible", g_variant_new_boolean(TRUE));
    }
  }
  return g_variant_builder_end(&builder);
}

// The index doubles as the bus id. Only the root with children lists entries, each without
// children of its own, so the tree is one level deep: with two entries, the root holds ids 1 and
// 2.
GVariant* StatusNotifierItem::menu_item_variant(std::size_t index, bool with_children) const {
  const int id = static_cast<int>(index);
  GVariantBuilder children;
  g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
  if (id == kRootId && with_children)
    for (std::size_t i = 0; i < menu_.size(); ++i)
      g_variant_builder_add(&children, "v", menu_item_variant(i + 1, false));
  return g_variant_new("(i@a{sv}av)", id, menu_properties(id), &children);
}

void StatusNotifierItem::menu_event(int id, const std::string& event) {
  // Only clicked events on ids 1 to the entry count go on, and separators are skipped below.
  if (event != "clicked" || id < 1 || id > static_cast<int>(menu_.size())) return;
  const auto& entry = menu_[static_cast<std::size_t>(id - 1)];
  if (!entry.id.empty() && callbacks_.menu_item) callbacks_.menu_item(entry.id);
}

void StatusNotifierItem::on_menu_method(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                        const gchar* method, GVariant* parameters,
                                        GDBusMethodInvocation* invocation, gpointer data) {
  auto* self = static_cast<StatusNotifierItem*>(data);
  const std::string name = method;
  const int count = static_cast<int>(self->menu_.size());
  // Example: with three entries, ids 0 to 3 are known and 4 or -1 are not.
  const auto known = [count](int id) { return id >= kRootId && id <= count; };
  if (name == "GetLayout") {
    gint32 parent = 0, depth = 0;
    // The property-name list is not read; every reply carries all properties.
    g_variant_get(parameters, "(ii^a&s)", &parent, &depth, nullptr);
    if (!known(parent)) {
      g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS, "No item %d", parent);
      return;
    }
    // The revision is always 1 because the menu never changes. A depth of 0 gives the parent
    // alone, and any other depth, -1 included, adds the entries.
    g_dbus_method_invocation_return_value(
        invocation, g_variant_new("(u@(ia{sv}av))", 1u, self->menu_item_variant(static_cast<std::size_t>(parent), depth != 0)));
  } else if (name == "GetGroupProperties") {
    GVariantIter* ids = nullptr;
    g_variant_get(parameters, "(ai^a&s)", &ids, nullptr);
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a(ia{sv})"));
    gint32 id = 0;
    // Unknown ids are left out of the reply without an error.
    while (g_variant_iter_next(ids, "i", &id))
      if (known(id)) g_variant_builder_add(&builder, "(i@a{sv})", id, self->menu_properties(id));
    g_variant_iter_free(ids);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(@a(ia{sv}))", g_variant_builder_end(&builder)));
  } else if (name == "GetProperty") {
    gint32 id = 0;
    const gchar* property = nullptr;
    g_variant_get(parameters, "(i&s)", &id, &property);
    GVariant* props = known(id) ? self->menu_properties(id) : nullptr;
    GVariant* value = props ? g_variant_lookup_value(props, property, nullptr) : nullptr;
    // The properties variant is floating; sinking and unreffing it frees it, while value holds its
    // own reference.
    if (props) g_variant_unref(g_variant_ref_sink(props));
    if (!value) {
      g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS, "No property");
      return;
    }
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
    g_variant_unref(value);
  } else if (name == "Event") {
    gint32 id = 0;
    const gchar* event = nullptr;
    g_variant_get(parameters, "(i&svu)", &id, &event, nullptr, nullptr);
    // Copied before the reply, since replying releases the invocation that holds the parameters
    // the pointer refers into.
    const std::string event_name = event;
    // The event data and timestamp are not used; the reply goes out before the callback runs.
    g_dbus_method_invocation_return_value(invocation, nullptr);
    self->menu_event(id, event_name);
  } else if (name == "EventGroup") {
    GVariantIter* events = nullptr;
    g_variant_get(parameters, "(a(isvu))", &events);
    std::vector<std::pair<int, std::string>> chosen;
    GVariantBuilder errors;
    g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
    gint32 id = 0;
    const gchar* event = nullptr;
    while (g_variant_iter_next(events, "(i&svu)", &id, &event, nullptr, nullptr)) {
      // Known ids are run after the reply, each event name copied into chosen, and unknown ids are
      // returned as errors.
      if (known(id)) chosen.emplace_back(id, event);
      else g_variant_builder_add(&errors, "i", id);
    }
    g_variant_iter_free(events);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(@ai)", g_variant_builder_end(&errors)));
    for (const auto& [item, what] : chosen) self->menu_event(item, what);
  } else if (name == "AboutToShow") {
    // The menu never changes, so no update is ever needed.
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", FALSE));
  } else if (name == "AboutToShowGroup") {
    // Both the update list and the error list are always empty, whatever ids were asked for.
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(@ai@ai)", g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0),
                                                                    g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0)));
  } else {
    // Any method not handled above is refused as unknown.
    g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD, "No method %s", method);
  }
}

GVariant* StatusNotifierItem::on_menu_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                               const gchar* property, GError** error, gpointer) {
  const std::string name = property;
  // Fixed values: left-to-right text, normal status, no icon theme path.
  if (name == "Version") return g_variant_new_uint32(3);
  if (name == "TextDirection") return g_variant_new_string("ltr");
  if (name == "Status") return g_variant_new_string("normal");
  if (name == "IconThemePath") return g_variant_new_strv(nullptr, 0);
  g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "No property %s", property);
  return nullptr;
}

}  // namespace plova::linux_host
