/*
 * Creates and tracks the program's windows by label; each is a GTK window holding one WebKit view.
 * open gives each view its own content manager and a bridge script that carries the window's label
 * and a random token. It also connects the delete and destroy signals. Bridge messages go to
 * router_ together with the calling window, and their answers are returned on the main thread.
 * Event delivery and showing the main window are queued through run_on_main_thread. on_destroy
 * erases the window from the map, after which destroyed handlers receive only its label.
 */
#include "linux/window_registry.hpp"

#include <random>

#include "core/bridge/bridge_message.hpp"
#include "core/window_label.hpp"
#include "linux/main_thread.hpp"
#include "linux/navigation_policy.hpp"

namespace plova::linux_host {
namespace {

constexpr const char* kBridgeChannel = "plova";

// 32 hex digits, each from random() % 16; the unsigned int range of random_device divides evenly
// by 16, so no digit is favoured.
std::string new_bridge_token() {
  std::random_device random;
  std::string token;
  static constexpr char kHex[] = "0123456789abcdef";
  for (int i = 0; i < 32; ++i) token += kHex[random() % 16];
  return token;
}

// The page background, shown before the client paints: "#faf9f6".
constexpr GdkRGBA kPageBackground{250 / 255.0, 249 / 255.0, 246 / 255.0, 1.0};

}  // namespace

// Deiconifies before showing so that a minimized window comes back, then present raises it and
// asks for focus.
void HostWindow::show_and_focus() {
  if (!window_) return;
  gtk_window_deiconify(window_);
  gtk_widget_show(GTK_WIDGET(window_));
  gtk_window_present(window_);
}

void HostWindow::deliver_event(std::string_view event, const nlohmann::json& payload) {
  // Does nothing once on_destroy has cleared the view; the script's result is not awaited.
  if (!view_) return;
  const auto script = event_delivery_script(event, payload);
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

WindowRegistry::WindowRegistry(GtkApplication* app, WebEngine& engine, const CommandRegistry& commands)
    : app_(app), engine_(engine), router_(commands, *this) {}

WindowRegistry::~WindowRegistry() {
  // Windows outliving the registry must not call back into it.
  for (auto& [label, window] : windows_) {
    // Every handler was connected with the HostWindow as its data, so disconnecting by that
    // pointer removes this registry's callbacks.
    if (window->window_) g_signal_handlers_disconnect_by_data(window->window_, window.get());
    if (window->content_manager_) g_signal_handlers_disconnect_by_data(window->content_manager_.get(), window.get());
  }
}

// Returns the view of any window that still has one; map order decides which.
WebKitWebView* WindowRegistry::any_view() const {
  for (const auto& [label, window] : windows_) {
    if (window->view_) return window->view_;
  }
  return nullptr;
}

HostWindow& WindowRegistry::open(const WindowConfig& config) {
  // For a label that already exists, that window comes back unchanged and config is ignored.
  if (auto* existing = find(config.label)) return *existing;
  auto owned = std::unique_ptr<HostWindow>(new HostWindow(*this, config.label));
  HostWindow& w = *owned;
  w.bridge_token_ = new_bridge_token();

  // One content manager per view: the bridge message arrives on it, so it names the window.
  w.content_manager_ = adopt(webkit_user_content_manager_new());
  // Registering with a reply lets the page await one answer for each message it sends.
  webkit_user_content_manager_register_script_message_handler_with_reply(w.content_manager_.get(), kBridgeChannel,
                                                                         nullptr);
  g_signal_connect(w.content_manager_.get(), "script-message-with-reply-received::plova",
                   G_CALLBACK(&WindowRegistry::on_bridge_message), &w);
  const auto script_source = bridge_script({w.label_, w.bridge_token_});
  const char* allowed_pages[] = {"plova://app/*", nullptr};
  auto* script = webkit_user_script_new(script_source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allowed_pages, nullptr);
  webkit_user_content_manager_add_script(w.content_manager_.get(), script);
  // add_script keeps its own reference, so the local one is dropped here.
  webkit_user_script_unref(script);

  // Every view after the first is related to an existing one, so all share one web process.
  WebKitWebView* related = any_view();
  // The first view is created on the shared web context; later views reach it through
  // related-view.
  if (related) {
    w.view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related, "user-content-manager",
                                          w.content_manager_.get(), nullptr));
  } else {
    w.view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", engine_.context(),
                                          "user-content-manager", w.content_manager_.get(), nullptr));
  }
  auto* settings = webkit_web_view_get_settings(w.view_);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_web_view_set_background_color(w.view_, &kPageBackground);
  guard_navigation(w.view_, engine_.policy_sources());

  w.window_ = GTK_WINDOW(gtk_application_window_new(app_));
  gtk_window_set_title(w.window_, config.title.c_str());
  gtk_window_set_default_size(w.window_, config.width, config.height);
  gtk_window_set_resizable(w.window_, config.resizable);
  gtk_window_set_decorated(w.window_, config.decorated);
  gtk_window_set_skip_taskbar_hint(w.window_, config.skip_taskbar);
  gtk_window_set_keep_above(w.window_, config.always_on_top);
  gtk_window_set_focus_on_map(w.window_, config.focus_on_show);
  // A remembered place is used only when both x and y are set; otherwise the window is centred.
  if (config.x && config.y) {
    gtk_window_move(w.window_, *config.x, *config.y);
  } else {
    gtk_window_set_position(w.window_, GTK_WIN_POS_CENTER);
  }
  // Size hints are set if either minimum is positive; a zero in the other means no limit in that
  // direction.
  if (config.min_width > 0 || config.min_height > 0) {
    GdkGeometry hints{};
    hints.min_width = config.min_width;
    hints.min_height = config.min_height;
    gtk_window_set_geometry_hints(w.window_, nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  gtk_container_add(GTK_CONTAINER(w.window_), GTK_WIDGET(w.view_));
  gtk_widget_show(GTK_WIDGET(w.view_));  // the window itself stays invisible until shown
  g_signal_connect(w.window_, "delete-event", G_CALLBACK(&WindowRegistry::on_delete), &w);
  g_signal_connect(w.window_, "destroy", G_CALLBACK(&WindowRegistry::on_destroy), &w);

  webkit_web_view_load_uri(w.view_, config.page.c_str());
  // The window is in the map before the created handlers run, so they can find it by label.
  windows_.emplace(w.label_, std::move(owned));
  for (auto& handler : created_handlers_) handler(w);
  return w;
}

HostWindow* WindowRegistry::find(std::string_view label) const {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second.get();
}

std::vector<std::string> WindowRegistry::labels() const {
  std::vector<std::string> out;
  for (const auto& [label, window] : windows_) out.push_back(label);
  return out;
}

void WindowRegistry::request_close(std::string_view label) {
  if (auto* w = find(label); w && w->window_) gtk_window_close(w->window_);
}

void WindowRegistry::destroy(std::string_view label) {
  if (auto* w = find(label); w && w->window_) gtk_widget_destroy(GTK_WIDGET(w->window_));
}

void WindowRegistry::emit_to_all(std::string_view event, const nlohmann::json& payload) {
  // label and event are copied into std::string because the string_views may not outlive the call
  // by the time the queued lambda runs.
  run_on_main_thread([this, event = std::string(event), payload] {
    for (const auto& [label, window] : windows_) window->deliver_event(event, payload);
  });
}

void WindowRegistry::emit_to(std::string_view label, std::string_view event, const nlohmann::json& payload) {
  run_on_main_thread([this, label = std::string(label), event = std::string(event), payload] {
    if (auto* w = find(label)) w->deliver_event(event, payload);
  });
}

void WindowRegistry::show_main_window() {
  run_on_main_thread([this] {
    if (auto* main = find(kMainLabel)) main->show_and_focus();
  });
}

// A message that isn't a string is handled as empty text.
gboolean WindowRegistry::on_bridge_message(WebKitUserContentManager*, JSCValue* value,
                                           WebKitScriptMessageReply* reply, gpointer data) {
  auto& w = *static_cast<HostWindow*>(data);
  std::string text;
  if (jsc_value_is_string(value)) {
    GCharPtr raw(jsc_value_to_string(value));
    text = raw.get();
  }
  const char* uri = w.view_ ? webkit_web_view_get_uri(w.view_) : nullptr;
  const BridgeCaller caller{w.label_, w.bridge_token_, uri ? uri : ""};

  // The answer may come later and from another thread; keep the reply and its script context.
  std::shared_ptr<WebKitScriptMessageReply> kept(webkit_script_message_reply_ref(reply),
                                                 webkit_script_message_reply_unref);
  std::shared_ptr<JSCContext> context(static_cast<JSCContext*>(g_object_ref(jsc_value_get_context(value))),
                                      g_object_unref);
  // The router may answer later and on another thread; the answer reaches WebKit only on the main
  // thread, while kept and context hold the reply and its JS context until then.
  w.registry_.router_.handle(caller, text, [kept, context](CommandResult result) {
    run_on_main_thread([kept, context, result = std::move(result)] {
      if (result.ok) {
        // A successful result goes back as JSON text inside a JS string, not as a JS object.
        auto answer = adopt(jsc_value_new_string(context.get(), result.value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str()));
        webkit_script_message_reply_return_value(kept.get(), answer.get());
      } else {
        webkit_script_message_reply_return_error_message(kept.get(), result.error.c_str());
      }
    });
  });
  return TRUE;
}

gboolean WindowRegistry::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto& w = *static_cast<HostWindow*>(data);
  // The first close handler that returns true keeps the window open; if none does, GTK goes on to
  // destroy it.
  for (auto& handler : w.registry_.close_handlers_) {
    if (handler(w)) return TRUE;
  }
  return FALSE;
}

void WindowRegistry::on_destroy(GtkWidget*, gpointer data) {
  auto& w = *static_cast<HostWindow*>(data);
  auto& registry = w.registry_;
  const std::string label = w.label_;
  w.window_ = nullptr;
  w.view_ = nullptr;
  // The view may still hold the content manager, so its bridge handler is cut off before w is
  // freed.
  if (w.content_manager_) g_signal_handlers_disconnect_by_data(w.content_manager_.get(), &w);
  registry.windows_.erase(label);  // `w` is gone from here on
  // Handlers get the copied label, since w no longer exists.
  for (auto& handler : registry.destroyed_handlers_) handler(label);
}

}  // namespace plova::linux_host
