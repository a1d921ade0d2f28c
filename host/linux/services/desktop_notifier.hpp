#pragma once
// Desktop notifications through libnotify (org.freedesktop.Notifications). Each notification
// keeps its target; its default action (a click on it) shows the main window and hands the
// target to every window. Nothing here ever reports a failure: no server, notifications
// switched off, a refused request all end quietly.
#include <libnotify/notify.h>

#include <set>

#include "core/host_services.hpp"
#include "core/services/notify_commands.hpp"

namespace plova::linux_host {

class DesktopNotifier : public Notifier {
 public:
  DesktopNotifier(MainWindowControl& main_window, EventSink& events);
  ~DesktopNotifier() override;

  void show(const std::string& title, const std::string& body, const std::string& target) override;

 private:
  static void on_default_action(NotifyNotification*, char* action, gpointer data);
  static void on_closed(NotifyNotification*, gpointer data);

  MainWindowControl& main_window_;
  EventSink& events_;
  // Shown notifications whose click may still come; libnotify delivers the click only while
  // the notification object lives, so each is released when the server closes it.
  std::set<NotifyNotification*> live_;
};

}  // namespace plova::linux_host
