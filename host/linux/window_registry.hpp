#pragma once
// The host's windows by label. Each window has its own web view and user content manager, so
// a bridge message always arrives tagged with the window it came from; the registry is the
// only source of a caller's label.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/bridge/bridge_router.hpp"
#include "core/host_services.hpp"
#include "linux/gobject_ptr.hpp"
#include "linux/web_engine.hpp"
#include "linux/window_config.hpp"

namespace plova::linux_host {

class WindowRegistry;

class HostWindow {
 public:
  const std::string& label() const { return label_; }
  GtkWindow* window() const { return window_; }
  WebKitWebView* view() const { return view_; }

  // Un-minimize, show, focus; each step is harmless on a window that is already there.
  void show_and_focus();
  void deliver_event(std::string_view event, const nlohmann::json& payload);

 private:
  friend class WindowRegistry;
  HostWindow(WindowRegistry& registry, std::string label) : registry_(registry), label_(std::move(label)) {}

  WindowRegistry& registry_;
  std::string label_;
  std::string bridge_token_;
  GtkWindow* window_ = nullptr;  // owned by GTK as a toplevel; gone after "destroy"
  WebKitWebView* view_ = nullptr;
  GObjectPtr<WebKitUserContentManager> content_manager_;
};

class WindowRegistry : public EventSink, public MainWindowControl {
 public:
  using CloseRequestHandler = std::function<bool(HostWindow&)>;  // true: handled, keep the window
  using DestroyedHandler = std::function<void(const std::string& label)>;
  using CreatedHandler = std::function<void(HostWindow&)>;

  WindowRegistry(GtkApplication* app, WebEngine& engine, const CommandRegistry& commands);
  ~WindowRegistry() override;

  // Creates a window, invisible, loading its page. A label that is already open gives back the
  // existing window.
  HostWindow& open(const WindowConfig& config);
  HostWindow* find(std::string_view label) const;
  std::vector<std::string> labels() const;
  // Asks the window to close as if the user had closed it (close-request handlers run).
  void request_close(std::string_view label);
  // Destroys the window at once.
  void destroy(std::string_view label);

  // Window-event handlers of the feature modules (close to tray, chat windows).
  void add_close_request_handler(CloseRequestHandler handler) { close_handlers_.push_back(std::move(handler)); }
  void add_destroyed_handler(DestroyedHandler handler) { destroyed_handlers_.push_back(std::move(handler)); }
  // Runs for every new window after the host's own placement, before it is shown (window state).
  void add_created_handler(CreatedHandler handler) { created_handlers_.push_back(std::move(handler)); }

  // EventSink: safe to call from any thread.
  void emit_to_all(std::string_view event, const nlohmann::json& payload) override;
  void emit_to(std::string_view label, std::string_view event, const nlohmann::json& payload) override;
  // MainWindowControl
  void show_main_window() override;

 private:
  friend class HostWindow;
  static gboolean on_bridge_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                    gpointer self);
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);

  WebKitWebView* any_view() const;

  GtkApplication* app_;
  WebEngine& engine_;
  BridgeRouter router_;
  std::map<std::string, std::unique_ptr<HostWindow>, std::less<>> windows_;
  std::vector<CloseRequestHandler> close_handlers_;
  std::vector<DestroyedHandler> destroyed_handlers_;
  std::vector<CreatedHandler> created_handlers_;
};

}  // namespace plova::linux_host
