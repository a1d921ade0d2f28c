// TEST BUILDS ONLY. Window-manager actions on a window, asked of the desktop the way the title
// bar would ask, for tests of the nudge and the layout on maximized, full-screen and minimized
// windows, and of the window state they leave behind.
#include <gtk/gtk.h>

#include "linux/host_runtime.hpp"
#include "linux/test_hooks/test_control.hpp"

namespace plova::linux_host::test_hooks {
namespace {

const bool action_registered = register_op("window_action", [](HostRuntime& rt, const nlohmann::json& request,
                                                        OpReply reply) {
  auto* w = rt.windows->find(request.value("label", std::string("main")));
  if (!w || !w->window()) return reply(nullptr, "no such window");
  const auto action = request.at("action").get<std::string>();
  auto* window = w->window();
  if (action == "maximize") gtk_window_maximize(window);
  else if (action == "unmaximize") gtk_window_unmaximize(window);
  else if (action == "fullscreen") gtk_window_fullscreen(window);
  else if (action == "unfullscreen") gtk_window_unfullscreen(window);
  else if (action == "minimize") gtk_window_iconify(window);
  else return reply(nullptr, "unknown action " + action);
  reply(nullptr, "");
});

// Whether the window asks for attention. On X11 a withdrawn (hidden) window's hints reach the
// server only when it is mapped again, so tests of a hidden window ask the toolkit.
const bool urgency_registered = register_op("urgency", [](HostRuntime& rt, const nlohmann::json& request,
                                                          OpReply reply) {
  auto* w = rt.windows->find(request.value("label", std::string("main")));
  if (!w || !w->window()) return reply(nullptr, "no such window");
  reply(static_cast<bool>(gtk_window_get_urgency_hint(w->window())), "");
});

}  // namespace
}  // namespace plova::linux_host::test_hooks
