/*
 * Converts between GTK's logical pixels and the physical pixels the window rules use, by
 * multiplying by a whole-number scale factor. It answers nothing, rather than a guess, when a
 * window has no GdkWindow, is not realized, has no size or has no monitor.
 */
#include "linux/windows/gtk_geometry.hpp"

#include <cmath>

namespace plova::linux_host {
namespace {

Monitor monitor_from(GdkMonitor* monitor) {
  GdkRectangle r{};
  gdk_monitor_get_geometry(monitor, &r);
  // Monitor geometry arrives in logical pixels and is scaled by that monitor's own factor: at
  // scale 2, a monitor at x 1920 with width 1920 becomes x 3840 with width 3840.
  const double scale = gdk_monitor_get_scale_factor(monitor);
  return {{r.x * scale, r.y * scale, r.width * scale, r.height * scale}, scale};
}

}  // namespace

double window_scale(GtkWindow* window) {
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window));
  // A factor of zero or below becomes 1, so callers that divide by the scale never divide by zero.
  return scale > 0 ? scale : 1.0;
}

std::optional<Point> outer_position_physical(GtkWindow* window) {
  if (!gtk_widget_get_realized(GTK_WIDGET(window))) return std::nullopt;
  int x = 0, y = 0;
  gtk_window_get_position(window, &x, &y);
  const double scale = window_scale(window);
  return Point{x * scale, y * scale};
}

std::optional<Rect> outer_frame_physical(GtkWindow* window) {
  auto* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
  if (!gdk_window) return std::nullopt;
  GdkRectangle r{};
  gdk_window_get_frame_extents(gdk_window, &r);
  // A frame of zero width or height means GDK has no extents yet, so it is reported as unknown.
  if (r.width <= 0 || r.height <= 0) return std::nullopt;
  const double scale = window_scale(window);
  return Rect{r.x * scale, r.y * scale, r.width * scale, r.height * scale};
}

std::optional<Size> inner_size_physical(GtkWindow* window) {
  int width = 0, height = 0;
  gtk_window_get_size(window, &width, &height);
  if (width <= 0 || height <= 0) return std::nullopt;
  const double scale = window_scale(window);
  return Size{width * scale, height * scale};
}

std::optional<Monitor> monitor_of(GtkWindow* window) {
  auto* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
  if (!gdk_window) return std::nullopt;
  auto* monitor = gdk_display_get_monitor_at_window(gdk_window_get_display(gdk_window), gdk_window);
  if (!monitor) return std::nullopt;
  return monitor_from(monitor);
}

std::optional<Monitor> primary_monitor() {
  auto* display = gdk_display_get_default();
  if (!display) return std::nullopt;
  auto* monitor = gdk_display_get_primary_monitor(display);
  // Falls back to monitor 0 only when the display reports at least one monitor.
  if (!monitor && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return std::nullopt;
  return monitor_from(monitor);
}

std::optional<GdkWindowState> window_state_flags(GtkWindow* window) {
  auto* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
  if (!gdk_window) return std::nullopt;
  return gdk_window_get_state(gdk_window);
}

void move_outer_logical(GtkWindow* window, Point position) {
  gtk_window_move(window, static_cast<int>(std::lround(position.x)), static_cast<int>(std::lround(position.y)));
}

}  // namespace plova::linux_host
