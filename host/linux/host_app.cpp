#include "linux/host_app.hpp"

#include <gtk/gtk.h>

#include <cstdio>
#include <exception>

#include "core/app_identity.hpp"
#include "core/commands/command_table.hpp"
#include "core/launch_args.hpp"
#include "linux/host_runtime.hpp"
#include "linux/link_opener.hpp"
#include "linux/single_instance.hpp"
#include "linux/window_config.hpp"
#ifdef PLOVA_TEST_HOOKS
#include "linux/test_hooks/test_control.hpp"
#endif

namespace plova::linux_host {
namespace {

struct Host {
  HostRuntime runtime;
  std::unique_ptr<LockFileInstance> lock;  // only when there is no session bus
  bool started = false;
  int exit_code = 0;
};

void fail_to_build(Host& host, const char* reason) {
  std::fprintf(stderr, "error while building plova: %s\n", reason);
  host.exit_code = 1;
  g_application_quit(G_APPLICATION(host.runtime.app));
}

// Everything after the single-instance check, in the order the program relies on.
void start(Host& host) {
  auto& rt = host.runtime;
  // Start at login (--hidden) and window-state facilities are registered here by their modules.
  rt.links = make_desktop_link_opener();
#ifdef PLOVA_TEST_HOOKS
  rt.links = test_hooks::link_opener_for_tests(std::move(rt.links));
#endif
  declare_host_commands(rt.commands);
  try {
    rt.engine = std::make_unique<WebEngine>();
    rt.windows = std::make_unique<WindowRegistry>(rt.app, *rt.engine, rt.commands);
    bind_command_modules(rt);
  } catch (const std::exception& e) {
    fail_to_build(host, e.what());
    return;
  }

  // Setup step: the main window is created invisible and shown unless this is a quiet start.
  auto& main = rt.windows->open(main_window_config());
  if (!has_hidden_flag(rt.launch_args)) main.show_and_focus();
  // The tray icon and its menu are built here by their module.
#ifdef PLOVA_TEST_HOOKS
  test_hooks::start(rt);
#endif
}

void on_activate(GApplication*, gpointer data) {
  auto& host = *static_cast<Host*>(data);
  if (host.started) {
    // A second start: GtkApplication forwarded it over D-Bus.
    host.runtime.windows->show_main_window();
    return;
  }
  host.started = true;
  if (host.lock) host.lock->listen();
  start(host);
}

}  // namespace

int run_host(int argc, char** argv) {
  Host host;
  host.runtime.launch_args.assign(argv, argv + argc);

  // 1. Single instance, before anything else, so a second start never creates a window.
  GApplicationFlags flags = G_APPLICATION_DEFAULT_FLAGS;
  if (!session_bus_available()) {
    auto [outcome, lock] = LockFileInstance::acquire([&host] {
      if (host.runtime.windows) host.runtime.windows->show_main_window();
    });
    if (outcome == LockFileInstance::Outcome::AlreadyRunning) return 0;
    host.lock = std::move(lock);
    flags = G_APPLICATION_NON_UNIQUE;
  }
  // Without a display the shell cannot be built; say so before GTK would end the process.
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "error while building plova: no display\n");
    return 1;
  }
  auto app = adopt(gtk_application_new(std::string(kAppIdentifier).c_str(), flags));
  host.runtime.app = app.get();
  GError* raw = nullptr;
  if (!g_application_register(G_APPLICATION(app.get()), nullptr, &raw)) {
    GErrorPtr error(raw);
    std::fprintf(stderr, "error while building plova: %s\n", error ? error->message : "no application");
    return 1;
  }
  if (g_application_get_is_remote(G_APPLICATION(app.get()))) {
    g_application_activate(G_APPLICATION(app.get()));  // the running instance shows its window
    if (auto* bus = g_application_get_dbus_connection(G_APPLICATION(app.get())))
      g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    return 0;
  }
  g_signal_connect(app.get(), "activate", G_CALLBACK(on_activate), &host);
  // GApplication would parse (and refuse) "--hidden"; the host reads its arguments itself.
  char* program_only[] = {argv[0], nullptr};
  const int status = g_application_run(G_APPLICATION(app.get()), 1, program_only);
  host.runtime.windows.reset();
  return host.exit_code ? host.exit_code : status;
}

}  // namespace plova::linux_host
