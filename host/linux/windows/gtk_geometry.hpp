#pragma once
// Reading and moving GTK windows in the host's terms. GTK works in logical (application)
// pixels and GDK's scale factor is a whole number on X11; the window rules speak of physical
// pixels where the desktop does, so values are converted here and nowhere else.
#include <gtk/gtk.h>

#include <optional>

#include "core/windows/geometry.hpp"

namespace plova::linux_host {

double window_scale(GtkWindow* window);
// The frame's top-left corner, as the desktop places it.
std::optional<Point> outer_position_physical(GtkWindow* window);
// The whole frame, title bar and borders included; only while the window is realized.
std::optional<Rect> outer_frame_physical(GtkWindow* window);
std::optional<Size> inner_size_physical(GtkWindow* window);
// The monitor the window is on: full bounds in physical pixels and its scale.
std::optional<Monitor> monitor_of(GtkWindow* window);
// The primary monitor, or the first one when the desktop names none.
std::optional<Monitor> primary_monitor();
// The state flags GDK knows for a realized window.
std::optional<GdkWindowState> window_state_flags(GtkWindow* window);

void move_outer_logical(GtkWindow* window, Point position);

}  // namespace plova::linux_host
