/*
 * Creates the desktop services once, stores them as data on the application object so they are
 * freed with it, and binds each service's commands in turn: tray, notifications, saved login,
 * self-update and start at login. The tray icon itself is built later, from an idle callback that
 * runs after start-up has shown or left hidden the main window; a failure there ends the process
 * with exit code 1. services_tray finds the stored services again by the same key.
 */
#include "linux/services/services_module.hpp"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <thread>

#include "core/services/autostart_entry.hpp"
#include "core/services/notify_commands.hpp"
#include "core/services/saved_login.hpp"
#include "core/services/tray_commands.hpp"
#include "core/services/update_steps.hpp"
#include "core/windows/window_state_saver.hpp"
#include "linux/host_runtime.hpp"
#include "linux/services/autostart_file.hpp"
#include "linux/services/desktop_notifier.hpp"
#include "linux/services/secret_store.hpp"
#include "linux/services/tray.hpp"
#include "linux/services/updater.hpp"

namespace plova::linux_host {
namespace {

// Key under which the Services object is stored on the application object and looked up again in
// services_tray.
constexpr const char* kServicesKey = "plova-services";

struct Services {
  std::unique_ptr<Tray> tray;
  std::unique_ptr<DesktopNotifier> notifier;
  SecretServiceStore secrets;
  std::unique_ptr<LinuxUpdatePlatform> updater;
  AutostartFile autostart;
};

}  // namespace

void bind_services_module(HostRuntime& rt, WindowStateSaver* window_state) {
  auto owned = std::make_unique<Services>();
  Services& s = *owned;
  // Owned by the application object, so it outlives every window and event handler.
  g_object_set_data_full(G_OBJECT(rt.app), kServicesKey, owned.release(),
                         [](gpointer data) { delete static_cast<Services*>(data); });

  // The tray object exists before its commands are bound, but its icon is only built by the idle
  // callback below.
  s.tray = std::make_unique<Tray>(rt, window_state);
  bind_tray_commands(rt.commands, *s.tray);

  // The window registry serves both as the main window control and as the event sink.
  s.notifier = std::make_unique<DesktopNotifier>(*rt.windows, *rt.windows);
  bind_notify_commands(rt.commands, *s.notifier);

  bind_saved_login_commands(rt.commands, s.secrets);

  GApplication* app = G_APPLICATION(rt.app);
  // When a window-state saver exists, the window state is saved before the application quits.
  s.updater = std::make_unique<LinuxUpdatePlatform>(*rt.windows, [app, window_state] {
    if (window_state) window_state->save_window_state();
    g_application_quit(app);  // g_application_run returns 0: the program ends with exit code 0
  });
  // Each update job runs on its own detached thread, so no thread is joined at exit.
  update::bind_update_commands(rt.commands, {&linux_update_settings, *s.updater, *rt.links, linux_download_page(),
                                     [](std::function<void()> job) { std::thread(std::move(job)).detach(); }});

  bind_autostart_commands(rt.commands, s.autostart, running_program_path());

  // The setup step builds the tray after the main window was shown or left hidden; the idle
  // callback runs right after start-up finished doing that.
  g_idle_add_full(G_PRIORITY_HIGH_IDLE, [](gpointer data) -> gboolean {
    // The pointer stays valid because the Services object is owned by the application object,
    // which outlives the main loop.
    auto* services = static_cast<Services*>(data);
    try {
      services->tray->build();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "error while building plova: %s\n", e.what());
      std::exit(1);
    }
    return G_SOURCE_REMOVE;
  }, &s, nullptr);
}

Tray* services_tray(HostRuntime& rt) {
  auto* s = static_cast<Services*>(g_object_get_data(G_OBJECT(rt.app), kServicesKey));
  // Null when bind_services_module has not run for this runtime.
  return s ? s->tray.get() : nullptr;
}

}  // namespace plova::linux_host
