// TEST BUILDS ONLY. Control ops of the desktop services: what the tray shows, and choosing
// one of its menu entries as the user would.
#include "linux/host_runtime.hpp"
#include "linux/services/services_module.hpp"
#include "linux/services/tray.hpp"
#include "linux/test_hooks/test_control.hpp"

namespace plova::linux_host::test_hooks {
namespace {

const bool tray_state_registered = register_op("tray_state", [](HostRuntime& rt, const nlohmann::json&, OpReply reply) {
  auto* tray = services_tray(rt);
  if (!tray) return reply(nullptr, "no tray");
  const auto s = tray->snapshot();
  reply({{"built", s.built},
         {"tooltip", s.tooltip},
         {"status_notifier_registered", s.status_notifier_registered},
         {"xembed_visible", s.xembed_visible},
         {"xembed_embedded", s.xembed_embedded},
         {"xembed_area", {s.xembed_area.x, s.xembed_area.y, s.xembed_area.width, s.xembed_area.height}}},
        {});
});

}  // namespace
}  // namespace plova::linux_host::test_hooks
