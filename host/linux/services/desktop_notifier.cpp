/*
 * Shows notifications through libnotify, initialising it on first use, and keeps each shown one in
 * live_ until the server reports it closed, so its click can still arrive. A click runs
 * on_default_action with a ClickContext holding the notifier and the target, which it passes on
 * with the main window control and event sink to notification_clicked. on_closed drops the object
 * from live_ and releases it on idle. The destructor disconnects and releases whatever remains,
 * then shuts libnotify down.
 */
#include "linux/services/desktop_notifier.hpp"

#include <cstring>
#include <string>

#include "core/app_identity.hpp"
#include "core/services/notification_text.hpp"

namespace plova::linux_host {
namespace {

// One per notification, deleted by the destroy function given to add_action when libnotify drops
// the action.
struct ClickContext {
  DesktopNotifier* notifier;
  std::string target;
};

// Asked on every show; whether the server takes body markup decides how notification_text formats
// the body.
bool server_reads_body_markup() {
  GList* caps = notify_get_server_caps();
  bool markup = false;
  for (GList* c = caps; c; c = c->next)
    if (std::strcmp(static_cast<const char*>(c->data), "body-markup") == 0) markup = true;
  g_list_free_full(caps, g_free);
  return markup;
}

}  // namespace

DesktopNotifier::DesktopNotifier(MainWindowControl& main_window, EventSink& events)
    : main_window_(main_window), events_(events) {}

DesktopNotifier::~DesktopNotifier() {
  // Handlers are disconnected before the unref, so a late closed signal can't reach a destroyed
  // notifier.
  for (auto* n : live_) {
    g_signal_handlers_disconnect_by_data(n, this);
    g_object_unref(n);
  }
  if (notify_is_initted()) notify_uninit();
}

void DesktopNotifier::show(const std::string& title, const std::string& body, const std::string& target) {
  // The application identifier is the sender: the app name and the desktop-entry hint.
  if (!notify_is_initted() && !notify_init(std::string(kAppIdentifier).c_str())) return;
  const auto text = notification_text(title, body, server_reads_body_markup());
  NotifyNotification* n = notify_notification_new(text.summary.c_str(), text.body.c_str(), nullptr);
  if (!n) return;
  notify_notification_set_hint(n, "desktop-entry", g_variant_new_string(std::string(kAppIdentifier).c_str()));
  notify_notification_add_action(
      n, "default", "Open", &DesktopNotifier::on_default_action, new ClickContext{this, target},
      [](gpointer data) { delete static_cast<ClickContext*>(data); });
  g_signal_connect(n, "closed", G_CALLBACK(&DesktopNotifier::on_closed), this);
  GError* error = nullptr;
  // A notification that fails to show never enters live_, so on_closed can't release it a second
  // time.
  if (!notify_notification_show(n, &error)) {
    g_clear_error(&error);
    g_signal_handlers_disconnect_by_data(n, this);
    g_object_unref(n);
    return;
  }
  live_.insert(n);
}

void DesktopNotifier::on_default_action(NotifyNotification*, char*, gpointer data) {
  auto* context = static_cast<ClickContext*>(data);
  notification_clicked(context->target, context->notifier->main_window_, context->notifier->events_);
}

void DesktopNotifier::on_closed(NotifyNotification* n, gpointer data) {
  auto* self = static_cast<DesktopNotifier*>(data);
  // Zero means the object was never tracked or was already released, so nothing more is done.
  if (self->live_.erase(n) == 0) return;
  g_signal_handlers_disconnect_by_data(n, self);
  // libnotify still runs its own code on this object after the signal; let go of it afterwards.
  g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, [](gpointer obj) -> gboolean {
    g_object_unref(obj);
    return G_SOURCE_REMOVE;
  }, n, nullptr);
}

}  // namespace plova::linux_host
