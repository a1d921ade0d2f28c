/*
 * Keeps a WindowStateBook of per-label window state, loaded from the file when it is built. Every
 * window the registry creates gets its remembered size, place and maximized state applied. It is
 * then followed through its configure and window-state events. save_window_state refreshes the
 * entry of every open window before writing the file. Records hold physical pixels, which are
 * divided by the window's scale before they are handed to GTK.
 */
#include "linux/windows/window_state_keeper.hpp"

#include <glib/gstdio.h>

#include <cmath>

#include "core/app_identity.hpp"
#include "linux/gobject_ptr.hpp"
#include "linux/windows/gtk_geometry.hpp"

namespace plova::linux_host {
namespace {

// Each followed GtkWindow carries its label under this key, so the static signal handlers can find
// it; g_free releases the copy when the window is finalized.
constexpr const char* kLabelKey = "plova-window-state-label";

WindowStates read_file(const std::string& path) {
  gchar* raw = nullptr;
  gsize length = 0;
  if (!g_file_get_contents(path.c_str(), &raw, &length, nullptr)) return {};
  GCharPtr text(raw);
  return parse_window_states(std::string_view(text.get(), length));
}

int whole(double v) { return static_cast<int>(std::lround(v)); }

// Whether a remembered corner still lies on a monitor; a place on a monitor that is gone would
// put the window out of reach.
bool on_some_monitor(double x_logical, double y_logical) {
  auto* display = gdk_display_get_default();
  if (!display) return false;
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
    GdkRectangle r{};
    gdk_monitor_get_geometry(gdk_display_get_monitor(display, i), &r);
    // The ranges are half-open: on a monitor at x 0 with width 1920, x 1919 is on it and x 1920 is
    // not.
    if (x_logical >= r.x && x_logical < r.x + r.width && y_logical >= r.y && y_logical < r.y + r.height) return true;
  }
  return false;
}

}  // namespace

std::string WindowStateKeeper::default_file_path() {
  GCharPtr path(g_build_filename(g_get_user_config_dir(), std::string(kAppIdentifier).c_str(),
                                 std::string(kWindowStateFileName).c_str(), nullptr));
  return path.get();
}

WindowStateKeeper::WindowStateKeeper(GtkApplication* app, WindowRegistry& windows, std::string file_path)
    : app_(app), windows_(windows), file_path_(std::move(file_path)), book_(read_file(file_path_)) {
  windows_.add_created_handler([this](HostWindow& w) { restore(w); });
  g_signal_connect(app_, "shutdown", G_CALLBACK(+[](GApplication*, gpointer self) {
                                         static_cast<WindowStateKeeper*>(self)->save_window_state();
                                       }),
                                       this);
}

void WindowStateKeeper::restore(HostWindow& w) {
  auto* window = w.window();
  if (const auto* record = book_.find(w.label())) {
    const auto place = restored_place(*record);
    const double scale = window_scale(window);
    if (place.width && place.height) {
      // Remembered sizes are physical: 1600 × 1000 at scale 2 becomes 800 × 500, set both as the
      // default and as the current size.
      const int width = whole(*place.width / scale), height = whole(*place.height / scale);
      gtk_window_set_default_size(window, width, height);
      gtk_window_resize(window, width, height);
    }
    if (on_some_monitor(place.x / scale, place.y / scale)) {
      // Turning off GTK's position policy keeps it from overriding the remembered corner.
      gtk_window_set_position(window, GTK_WIN_POS_NONE);
      move_outer_logical(window, {place.x / scale, place.y / scale});
    }
    if (place.maximized) gtk_window_maximize(window);
    // Visibility, decorations and full screen stay the host's own decision.
  }
  g_object_set_data_full(G_OBJECT(window), kLabelKey, g_strdup(w.label().c_str()), g_free);
  g_signal_connect(window, "configure-event", G_CALLBACK(&WindowStateKeeper::on_configure), this);
  g_signal_connect(window, "window-state-event", G_CALLBACK(&WindowStateKeeper::on_state), this);
}

void WindowStateKeeper::follow(GtkWindow* window, const std::string& label) {
  auto* widget = GTK_WIDGET(window);
  // A window without a GdkWindow has no flags and counts as neither maximized nor full screen.
  const auto flags = window_state_flags(window).value_or(static_cast<GdkWindowState>(0));
  const bool maximized = flags & GDK_WINDOW_STATE_MAXIMIZED;
  const bool fullscreen = flags & GDK_WINDOW_STATE_FULLSCREEN;
  // Flags are recorded on every event, even for a hidden window, so its visibility stays current.
  book_.follow_flags(label, maximized, gtk_widget_get_visible(widget), gtk_window_get_decorated(window), fullscreen);
  // Only a mapped window has a place the desktop agrees with.
  if (!gtk_widget_get_mapped(widget)) return;
  auto position = outer_position_physical(window);
  auto size = inner_size_physical(window);
  if (position && size)
    book_.follow_geometry(label, whole(size->width), whole(size->height), whole(position->x), whole(position->y));
}

gboolean WindowStateKeeper::on_configure(GtkWidget* widget, GdkEvent*, gpointer self) {
  if (auto* label = static_cast<const char*>(g_object_get_data(G_OBJECT(widget), kLabelKey)))
    static_cast<WindowStateKeeper*>(self)->follow(GTK_WINDOW(widget), label);
  return FALSE;
}

gboolean WindowStateKeeper::on_state(GtkWidget* widget, GdkEvent*, gpointer self) {
  // A state change is handled exactly like a configure event; the event itself is never read.
  return on_configure(widget, nullptr, self);
}

void WindowStateKeeper::save_window_state() {
  // Brings every open window's entry up to date first, rather than relying on its last event.
  for (const auto& label : windows_.labels()) {
    if (auto* w = windows_.find(label); w && w->window()) follow(w->window(), label);
  }
  GCharPtr folder(g_path_get_dirname(file_path_.c_str()));
  // If the folder cannot be made, nothing is written and the file stays as it was.
  if (g_mkdir_with_parents(folder.get(), 0700) != 0) return;
  const auto text = serialize_window_states(book_.states());
  // Written to a temporary file and renamed, so a crash mid-write never leaves half a file.
  g_file_set_contents(file_path_.c_str(), text.c_str(), static_cast<gssize>(text.size()), nullptr);
}

}  // namespace plova::linux_host
