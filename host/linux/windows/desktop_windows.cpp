/*
 * Carries out the window commands' chat-window, popup and main-window operations on GTK. Windows
 * are looked up by label in the WindowRegistry and opened through its open(), and sizes and
 * positions are converted with the gtk_geometry helpers. A registry entry is treated as usable
 * only while its GtkWindow pointer is set, which the lookups check before acting. Chat windows are
 * told apart from other labels by friend_id_of_label, and their close and destroy events are
 * passed on to the main window. Reads that can come from another thread go through
 * read_on_main_thread, which blocks its caller for at most two seconds.
 */
#include "linux/windows/desktop_windows.hpp"

#include <chrono>
#include <cmath>
#include <future>

#include "core/window_label.hpp"
#include "core/windows/chat_window_rules.hpp"
#include "core/windows/popup_rules.hpp"
#include "linux/main_thread.hpp"
#include "linux/windows/gtk_geometry.hpp"

namespace plova::linux_host {
namespace {

// The window and its page share one colour, so nothing flashes before the page paints.
void paint_background(HostWindow& w, unsigned rgb) {
  // Each channel is shifted down to one byte and scaled to 0..1 for GDK: for 0x102030, red is
  // 0x10, so 16/255 ≈ 0.063, green is 32/255 and blue 48/255, with alpha fixed at 1.
  const GdkRGBA colour{((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, 1.0};
  webkit_web_view_set_background_color(w.view(), &colour);
  char css[64];
  // %06X pads to six hex digits, so 0x00FF00 becomes "#00FF00" rather than "#FF00".
  g_snprintf(css, sizeof css, "window { background-color: #%06X; }", rgb);
  auto* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, css, -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(w.window())), GTK_STYLE_PROVIDER(provider),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  // The style context holds its own reference to the provider, so dropping this one leaves the CSS
  // applied.
  g_object_unref(provider);
}

// Keeps "no value" as none; lround rounds halves away from zero, so 12.5 gives 13 and -12.5 gives
// -13.
std::optional<int> whole(std::optional<double> v) {
  if (!v) return std::nullopt;
  return static_cast<int>(std::lround(*v));
}

// The thread that owns the default main context is the one running the GTK event loop.
bool on_main_thread() { return g_main_context_is_owner(g_main_context_default()); }

// Runs `read` on the event loop and waits for its answer; nothing when the loop does not
// answer in time (for example while the program is ending).
template <class T>
std::optional<T> read_on_main_thread(std::function<std::optional<T>()> read) {
  // On the loop's own thread the read runs directly, because posting it and then waiting would
  // block the very loop that has to run it.
  if (on_main_thread()) return read();
  // The promise is shared with the posted job, so it stays alive if the wait below gives up first
  // and the job runs later.
  auto answer = std::make_shared<std::promise<std::optional<T>>>();
  auto future = answer->get_future();
  run_on_main_thread([answer, read = std::move(read)] { answer->set_value(read()); });
  // After two seconds the caller gets nothing, even if the read finishes afterwards; its answer
  // then goes into a promise nobody waits on.
  if (future.wait_for(std::chrono::seconds(2)) != std::future_status::ready) return std::nullopt;
  return future.get();
}

constexpr unsigned kPopupBackgroundRgb = 0xFFFFFF;

}  // namespace

// -- chat windows ----------------------------------------------------------------------------

bool DesktopChatWindows::bring_forward(const std::string& label) {
  // False when the label is unknown or its window is already destroyed.
  auto* w = windows_.find(label);
  if (!w || !w->window()) return false;
  w->show_and_focus();
  return true;
}

int DesktopChatWindows::count_chat_windows() {
  int n = 0;
  // Only labels for which friend_id_of_label yields a value are counted, so the main and popup
  // labels are not.
  for (const auto& label : windows_.labels()) n += friend_id_of_label(label) ? 1 : 0;
  return n;
}

std::optional<MainWindowFrame> DesktopChatWindows::main_window_frame() {
  auto* main = windows_.find(kMainLabel);
  if (!main || !main->window()) return std::nullopt;
  // Before the main window is realized outer_frame_physical answers nothing, and so does this.
  auto frame = outer_frame_physical(main->window());
  if (!frame) return std::nullopt;
  return MainWindowFrame{*frame, window_scale(main->window())};
}

std::optional<Rect> DesktopChatWindows::main_window_monitor() {
  auto* main = windows_.find(kMainLabel);
  if (!main || !main->window()) return std::nullopt;
  auto monitor = monitor_of(main->window());
  if (!monitor) return std::nullopt;
  return monitor->bounds_physical;
}

bool DesktopChatWindows::create_chat_window(const ChatWindowSpec& spec) {
  WindowConfig config;
  config.label = spec.label;
  config.title = spec.title;
  // The sizes come from the chat-window rules. x and y are set only when the spec carries a
  // position; otherwise they stay unset and the registry places the window.
  config.width = static_cast<int>(kChatWidth);
  config.height = static_cast<int>(kChatHeight);
  config.min_width = static_cast<int>(kChatMinWidth);
  config.min_height = static_cast<int>(kChatMinHeight);
  if (spec.position_logical) {
    config.x = whole(spec.position_logical->x);
    config.y = whole(spec.position_logical->y);
  }
  // For a label that is already open, open() hands back that window, so a repeated call repaints
  // and refocuses it instead of making a second one.
  auto& w = windows_.open(config);
  if (!w.window()) return false;
  // The window is still hidden here, so the colour is in place before its first frame is shown.
  paint_background(w, kChatBackgroundRgb);
  w.show_and_focus();
  return true;
}

void DesktopChatWindows::close_chat_windows() {
  for (const auto& label : windows_.labels()) {
    // request_close runs the close-request handlers, so each chat window still sends
    // "chat-dismissed" before it goes.
    if (friend_id_of_label(label)) windows_.request_close(label);
  }
}

void DesktopChatWindows::watch_window_events(GtkApplication* app) {
  g_signal_connect(app, "shutdown", G_CALLBACK(+[](GApplication*, gpointer self) {
                     auto& chats = *static_cast<DesktopChatWindows*>(self);
                     // labels() returns a copy, so destroying windows inside the loop leaves the
                     // iteration intact.
                     for (const auto& label : chats.windows_.labels()) {
                       if (friend_id_of_label(label)) chats.windows_.destroy(label);
                     }
                   }),
                   this);
  // Neither handler keeps a window open; both only notify the main window, with the friend id as
  // the payload.
  windows_.add_close_request_handler([this](HostWindow& w) {
    if (auto friend_id = friend_id_of_label(w.label())) windows_.emit_to(kMainLabel, "chat-dismissed", *friend_id);
    return false;  // the window closes normally
  });
  windows_.add_destroyed_handler([this](const std::string& label) {
    if (auto friend_id = friend_id_of_label(label)) windows_.emit_to(kMainLabel, "chat-closed", *friend_id);
  });
}

// -- popup card ------------------------------------------------------------------------------

bool DesktopPopup::popup_exists() {
  auto* w = windows_.find(kPopupLabel);
  // True only when the popup label is registered and its GtkWindow pointer is still set.
  return w && w->window();
}

void DesktopPopup::show_popup() {
  // Shown where it is and never focused: the user may be typing elsewhere.
  if (auto* w = windows_.find(kPopupLabel); w && w->window()) gtk_widget_show(GTK_WIDGET(w->window()));
}

std::optional<Monitor> DesktopPopup::popup_monitor() {
  // The card belongs on the main window's monitor; with no main window, or one not yet realized,
  // the primary monitor is used.
  if (auto* main = windows_.find(kMainLabel); main && main->window()) {
    if (auto monitor = monitor_of(main->window())) return monitor;
  }
  return primary_monitor();
}

bool DesktopPopup::create_popup(const std::optional<Point>& position_logical) {
  WindowConfig config;
  config.label = std::string(kPopupLabel);
  config.width = static_cast<int>(kPopupWidth);
  config.height = static_cast<int>(kPopupHeight);
  config.resizable = false;
  config.decorated = false;
  config.skip_taskbar = true;
  config.always_on_top = true;
  // focus_on_show is off to match show_popup, which never focuses the card.
  config.focus_on_show = false;
  if (position_logical) {
    config.x = whole(position_logical->x);
    config.y = whole(position_logical->y);
  }
  auto& w = windows_.open(config);
  if (!w.window()) return false;
  auto* window = w.window();
  // A card, not a window to work in: never focused, on every desktop, in no pager.
  gtk_window_set_accept_focus(window, FALSE);
  gtk_window_set_skip_pager_hint(window, TRUE);
  gtk_window_stick(window);
  // A fixed-size window takes its size from its content, so the view asks for the card's.
  gtk_widget_set_size_request(GTK_WIDGET(w.view()), config.width, config.height);
  paint_background(w, kPopupBackgroundRgb);
  // Shown with gtk_widget_show rather than show_and_focus, so the card appears without taking
  // focus.
  gtk_widget_show(GTK_WIDGET(window));
  return true;
}

void DesktopPopup::close_popup() { windows_.request_close(kPopupLabel); }

// -- main window -----------------------------------------------------------------------------

DesktopMainWindow::DesktopMainWindow(WindowRegistry& windows) : windows_(windows) {
  // Attention lasts until the user brings the window forward.
  windows_.add_created_handler([](HostWindow& w) {
    // Only the main window gets the focus hook; other labels return before anything is connected.
    if (w.label() != kMainLabel) return;
    g_signal_connect(w.window(), "focus-in-event", G_CALLBACK(+[](GtkWindow* window, GdkEvent*, gpointer) -> gboolean {
                       // Clears the hint that request_attention sets; returning FALSE lets GTK's
                       // own focus handling go on.
                       gtk_window_set_urgency_hint(window, FALSE);
                       return FALSE;
                     }),
                     nullptr);
  });
}

GtkWindow* DesktopMainWindow::main_window() const {
  auto* main = windows_.find(kMainLabel);
  // Null both when no main window is registered and when its GtkWindow is gone.
  return main ? main->window() : nullptr;
}

bool DesktopMainWindow::exists() { return main_window() != nullptr; }

std::optional<bool> DesktopMainWindow::is_visible() {
  auto* w = main_window();
  if (!w) return std::nullopt;
  return static_cast<bool>(gtk_widget_get_visible(GTK_WIDGET(w)));
}

std::optional<bool> DesktopMainWindow::is_minimized() {
  auto* w = main_window();
  // GDK keeps state flags only for a realized window, so before that minimized and full screen are
  // unknown, not false.
  auto flags = w ? window_state_flags(w) : std::nullopt;
  if (!flags) return std::nullopt;
  return (*flags & GDK_WINDOW_STATE_ICONIFIED) != 0;
}

std::optional<bool> DesktopMainWindow::is_maximized() {
  auto* w = main_window();
  if (!w) return std::nullopt;
  return static_cast<bool>(gtk_window_is_maximized(w));
}

std::optional<bool> DesktopMainWindow::is_fullscreen() {
  auto* w = main_window();
  auto flags = w ? window_state_flags(w) : std::nullopt;
  if (!flags) return std::nullopt;
  return (*flags & GDK_WINDOW_STATE_FULLSCREEN) != 0;
}

std::optional<bool> DesktopMainWindow::has_focus() {
  auto* w = main_window();
  if (!w) return std::nullopt;
  return static_cast<bool>(gtk_window_is_active(w));
}

void DesktopMainWindow::request_attention() {
  if (auto* w = main_window()) gtk_window_set_urgency_hint(w, TRUE);
}

std::optional<double> DesktopMainWindow::scale_factor() {
  // Runs on the event loop even when called from the shake thread; a timeout gives nullopt, the
  // same as a missing window.
  return read_on_main_thread<double>([this]() -> std::optional<double> {
    auto* w = main_window();
    if (!w) return std::nullopt;
    return window_scale(w);
  });
}

std::optional<Size> DesktopMainWindow::inner_size_physical() {
  auto* w = main_window();
  return w ? linux_host::inner_size_physical(w) : std::nullopt;
}

std::optional<Point> DesktopMainWindow::outer_position_physical() {
  return read_on_main_thread<Point>([this]() -> std::optional<Point> {
    auto* w = main_window();
    return w ? linux_host::outer_position_physical(w) : std::nullopt;
  });
}

std::optional<Rect> DesktopMainWindow::monitor_physical() {
  auto* w = main_window();
  auto monitor = w ? monitor_of(w) : std::nullopt;
  if (!monitor) return std::nullopt;
  return monitor->bounds_physical;
}

void DesktopMainWindow::resize_inner_logical(Size size) {
  // gtk_window_resize takes logical pixels, so the size is only rounded: 640.4 × 480.6 becomes 640
  // × 481.
  if (auto* w = main_window())
    gtk_window_resize(w, static_cast<int>(std::lround(size.width)), static_cast<int>(std::lround(size.height)));
}

void DesktopMainWindow::move_outer_logical(Point position) {
  if (auto* w = main_window()) linux_host::move_outer_logical(w, position);
}

void DesktopMainWindow::move_outer_physical(Point position) {
  // Posted without waiting; the scale is read on the loop when the move runs. Physical 300,200 at
  // scale 2 moves the frame to logical 150,100.
  run_on_main_thread([this, position] {
    if (auto* w = main_window()) {
      const double scale = window_scale(w);
      linux_host::move_outer_logical(w, {position.x / scale, position.y / scale});
    }
  });
}

}  // namespace plova::linux_host
