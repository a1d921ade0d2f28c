/*
 * Puts one tray icon on the desktop in two forms: a GTK menu and a hidden GtkStatusIcon for
 * classic XEmbed trays, and a StatusNotifierItem given the same menu entries. Clicks and menu
 * choices from both forms end in choose(). The item's registration callback switches the XEmbed
 * icon's visibility, so it shows only while no StatusNotifierItem host holds the item. The
 * constructor makes a main-window close hide the window while close-to-tray is on. Tooltip changes
 * take effect only after build(), and the unread count goes out as a launcher entry signal on the
 * application's bus.
 */
#include "linux/services/tray.hpp"

#include "core/app_identity.hpp"
#include "core/host_error.hpp"
#include "core/windows/window_state_saver.hpp"
#include "linux/host_runtime.hpp"
#include "linux/services/icons/tray_icon_png.hpp"

// GtkStatusIcon is the only GTK way to an XEmbed tray icon; it is deprecated, not gone.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace plova::linux_host {
namespace {

// Used both as the GtkStatusIcon name and as the StatusNotifierItem id.
constexpr const char* kTrayId = "main-tray";
// The label that close requests and find() are matched against.
constexpr const char* kMainLabel = "main";
// The desktop file name the launcher entry badge is addressed to.
const std::string kLauncherAppUri = "application://" + std::string(kAppIdentifier) + ".desktop";
// The object path the LauncherEntry "Update" signal is emitted from.
constexpr const char* kLauncherEntryPath = "/com/quorlbyzeph/messenger/LauncherEntry";

// An entry with an empty id is a separator; build() calls this twice, once for the GTK menu and
// once for the StatusNotifierItem.
std::vector<TrayMenuEntry> menu_entries() {
  const std::string product(kProductName);
  return {{"open", "Open " + product}, {"", ""}, {"quit", "Quit " + product}};
}

// Returns null on any decoding failure, which build() turns into a HostError; only the loader's
// creation error is captured.
GObjectPtr<GdkPixbuf> decode_icon() {
  GError* raw = nullptr;
  auto loader = adopt(gdk_pixbuf_loader_new_with_type("png", &raw));
  GErrorPtr error(raw);
  if (!loader) return nullptr;
  if (!gdk_pixbuf_loader_write(loader.get(), icons::kTrayIconPng, sizeof icons::kTrayIconPng, nullptr) ||
      !gdk_pixbuf_loader_close(loader.get(), nullptr))
    return nullptr;
  // The pixbuf belongs to the loader, which is released on return, so an extra reference keeps it
  // alive.
  return retain(gdk_pixbuf_loader_get_pixbuf(loader.get()));
}

// The StatusNotifierItem pixmap form: ARGB32, network byte order, rows without padding.
std::vector<unsigned char> argb_pixels(GdkPixbuf* pixbuf) {
  const int width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf), channels = gdk_pixbuf_get_n_channels(pixbuf);
  const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
  std::vector<unsigned char> out;
  out.reserve(static_cast<std::size_t>(width * height * 4));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // A 22×22 RGBA pixbuf yields 1936 bytes, alpha first then R, G, B; a three-channel pixbuf
      // gets alpha 255, and the stride skips any row padding.
      const guchar* p = pixels + y * stride + x * channels;
      out.push_back(channels == 4 ? p[3] : 255);
      out.push_back(p[0]);
      out.push_back(p[1]);
      out.push_back(p[2]);
    }
  }
  return out;
}

}  // namespace

Tray::Tray(HostRuntime& runtime, WindowStateSaver* window_state)
    : runtime_(runtime), window_state_(window_state), tooltip_(kProductName) {
  // Returning true takes over the close, so the window is hidden instead; any other window, or
  // close-to-tray off, closes normally.
  runtime_.windows->add_close_request_handler([this](HostWindow& window) {
    return window.label() == kMainLabel && close_main_to_tray();
  });
}

// The StatusNotifierItem goes first and the icon's handlers are disconnected, since their
// callbacks hold this and must not reach a destroyed Tray.
Tray::~Tray() {
  status_notifier_.reset();
  if (xembed_icon_) g_signal_handlers_disconnect_by_data(xembed_icon_.get(), this);
  if (menu_) gtk_widget_destroy(menu_.get());
}

bool Tray::close_main_to_tray() {
  if (!runtime_.state.settings.close_to_tray()) return false;
  // State is saved before the hide, while the window is still shown.
  if (window_state_) window_state_->save_window_state();
  if (auto* main = runtime_.windows->find(kMainLabel); main && main->window()) gtk_widget_hide(GTK_WIDGET(main->window()));
  return true;
}

// Unknown ids, such as ones a StatusNotifierItem host passes through, are ignored.
void Tray::choose(const std::string& id) {
  if (id == "open") {
    runtime_.windows->show_main_window();
  } else if (id == "quit") {
    // Quitting ignores close-to-tray: the event loop ends and the program exits with 0.
    g_application_quit(G_APPLICATION(runtime_.app));
  }
}

void Tray::build() {
  auto icon = decode_icon();
  if (!icon) throw HostError("The tray icon could not be decoded.");

  // Our own reference, so the menu stays while no widget holds it.
  menu_.reset(GTK_WIDGET(g_object_ref_sink(gtk_menu_new())));
  for (const auto& entry : menu_entries()) {
    GtkWidget* item = entry.id.empty() ? gtk_separator_menu_item_new() : gtk_menu_item_new_with_label(entry.label.c_str());
    if (!entry.id.empty()) {
      // The id lives on the item and is freed with it, so one handler serves every entry.
      g_object_set_data_full(G_OBJECT(item), "plova-id", g_strdup(entry.id.c_str()), g_free);
      g_signal_connect(item, "activate", G_CALLBACK(+[](GtkMenuItem* item, gpointer self) {
                         static_cast<Tray*>(self)->choose(static_cast<const char*>(g_object_get_data(G_OBJECT(item), "plova-id")));
                       }),
                       this);
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(menu_.get()), item);
  }
  gtk_widget_show_all(menu_.get());

  // The XEmbed icon waits, hidden, until it is clear that no StatusNotifierItem host takes the item.
  auto* status_icon = gtk_status_icon_new_from_pixbuf(icon.get());
  xembed_icon_ = adopt(G_OBJECT(status_icon));
  gtk_status_icon_set_visible(status_icon, FALSE);
  gtk_status_icon_set_name(status_icon, kTrayId);
  gtk_status_icon_set_title(status_icon, std::string(kProductName).c_str());
  gtk_status_icon_set_tooltip_text(status_icon, tooltip_.c_str());
  // Returning TRUE ends handling of the release.
  g_signal_connect(status_icon, "button-release-event", G_CALLBACK(+[](GtkStatusIcon*, GdkEventButton* event, gpointer self) -> gboolean {
                     if (event->button == GDK_BUTTON_PRIMARY) static_cast<Tray*>(self)->choose("open");
                     return TRUE;
                   }),
                   this);
  // GtkStatusIcon would raise "activate" on the press; the release above is the click.
  g_signal_connect(status_icon, "button-press-event", G_CALLBACK(+[](GtkStatusIcon*, GdkEventButton* event, gpointer) -> gboolean {
                     // Other buttons return FALSE so their default handling still runs.
                     return event->button == GDK_BUTTON_PRIMARY;
                   }),
                   nullptr);
  g_signal_connect(status_icon, "popup-menu", G_CALLBACK(+[](GtkStatusIcon* icon, guint button, guint time, gpointer self) {
                     gtk_menu_popup(GTK_MENU(static_cast<Tray*>(self)->menu_.get()), nullptr, nullptr,
                                    gtk_status_icon_position_menu, icon, button, time);
                   }),
                   this);

  StatusNotifierItem::Callbacks callbacks;
  callbacks.activate = [this] { choose("open"); };
  callbacks.menu_item = [this](const std::string& id) { choose(id); };
  // The host gives no icon position here, so the menu opens at the pointer.
  callbacks.context_menu = [this] { gtk_menu_popup_at_pointer(GTK_MENU(menu_.get()), nullptr); };
  // A held registration hides the XEmbed icon; a dropped one shows it again.
  callbacks.registration = [this](bool registered) { show_xembed(!registered); };
  // The icon's width is passed as its size, and the pixels in the item's ARGB form.
  status_notifier_ = std::make_unique<StatusNotifierItem>(kTrayId, std::string(kProductName), tooltip_,
                                                          gdk_pixbuf_get_width(icon.get()), argb_pixels(icon.get()),
                                                          menu_entries(), std::move(callbacks));
}

void Tray::show_xembed(bool visible) {
  if (xembed_icon_) gtk_status_icon_set_visible(GTK_STATUS_ICON(xembed_icon_.get()), visible);
}

void Tray::set_tray_tooltip(const std::string& text) {
  // Before build() the text is not stored either, so build() uses the tooltip set in the
  // constructor.
  if (!xembed_icon_) return;  // no tray icon yet
  tooltip_ = text;
  gtk_status_icon_set_tooltip_text(GTK_STATUS_ICON(xembed_icon_.get()), text.c_str());
  if (status_notifier_) status_notifier_->set_tooltip(text);
}

void Tray::set_launcher_badge(const LauncherBadge& badge) {
  // Nothing is sent while no main window exists or the application has no bus connection.
  if (!runtime_.windows->find(kMainLabel)) return;
  auto* bus = g_application_get_dbus_connection(G_APPLICATION(runtime_.app));
  if (!bus) return;
  GVariantBuilder properties;
  g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
  // The count goes as a 64-bit integer with a separate visibility flag, addressed to the desktop
  // file URI.
  g_variant_builder_add(&properties, "{sv}", "count", g_variant_new_int64(badge.count));
  g_variant_builder_add(&properties, "{sv}", "count-visible", g_variant_new_boolean(badge.visible));
  g_dbus_connection_emit_signal(bus, nullptr, kLauncherEntryPath, "com.canonical.Unity.LauncherEntry", "Update",
                                g_variant_new("(sa{sv})", kLauncherAppUri.c_str(), &properties), nullptr);
}

Tray::Snapshot Tray::snapshot() const {
  Snapshot s;
  // The XEmbed icon exists only after a completed build(), so it marks the tray as built.
  s.built = xembed_icon_ != nullptr;
  if (status_notifier_) s.status_notifier_registered = status_notifier_->registered();
  if (xembed_icon_) {
    auto* icon = GTK_STATUS_ICON(xembed_icon_.get());
    // Read back from the icon itself, not from our own copy.
    GCharPtr tooltip(gtk_status_icon_get_tooltip_text(icon));
    s.tooltip = tooltip ? tooltip.get() : "";
    s.xembed_visible = gtk_status_icon_get_visible(icon);
    s.xembed_embedded = gtk_status_icon_is_embedded(icon);
    GdkRectangle area{};
    // The area stays zeroed when the icon reports no geometry.
    if (gtk_status_icon_get_geometry(icon, nullptr, &area, nullptr)) s.xembed_area = area;
  }
  return s;
}

}  // namespace plova::linux_host

// Ends the region where deprecated GTK calls are accepted without warnings.
G_GNUC_END_IGNORE_DEPRECATIONS
