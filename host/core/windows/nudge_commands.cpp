// The two commands that move the main window: the nudge (attention and a short shake) and the
// layout switch (widening for a conversation beside the list, and back).
#include "core/windows/layout_rules.hpp"
#include "core/windows/window_commands.hpp"

namespace plova {
namespace {

void nudge(MainWindowOps& window, const std::shared_ptr<MainWindowOps>& shared, Shaker& shaker, bool shake) {
  if (!window.exists()) return;
  // Visibility that cannot be read rules the shake out; an unreadable minimized state does not.
  const bool ruled_out = !window.is_visible().value_or(false) || window.is_minimized().value_or(false) || !shake;
  if (!window.has_focus().value_or(false)) window.request_attention();
  if (window.is_maximized().value_or(false)) return;
  if (ruled_out || window.is_fullscreen().value_or(false)) return;
  shaker.start(shared);
}

void set_layout(MainWindowOps& window, Settings& settings, const std::string& mode) {
  if (!window.exists()) return;
  if (window.is_maximized().value_or(false) || window.is_fullscreen().value_or(false)) return;
  const double scale = window.scale_factor().value_or(1.0);
  const auto inner = window.inner_size_physical();
  if (!inner || !(scale > 0)) return;
  const double width = inner->width / scale;
  const double height = inner->height / scale;
  if (mode == "list") {
    if (auto remembered = settings.list_width()) {
      settings.set_list_width(std::nullopt);
      window.resize_inner_logical({*remembered, height});
    }
  } else if (mode == "conversation" && needs_widening(width)) {
    settings.set_list_width(width);
    window.resize_inner_logical({kConversationWidth, height});
    const auto monitor = window.monitor_physical();
    const auto position = window.outer_position_physical();
    if (monitor && position) {
      const double left = monitor->x / scale;
      const double right = left + monitor->width / scale;
      if (auto new_left = widened_window_left(position->x / scale, left, right))
        window.move_outer_logical({*new_left, position->y / scale});
    }
  }
}

}  // namespace

void bind_nudge_and_layout_commands(CommandRegistry& registry, Settings& settings,
                                    std::shared_ptr<MainWindowOps> main_ops, Shaker& shaker) {
  registry.bind_sync("nudge_window", [main_ops, &shaker](const CommandCall& call) -> nlohmann::json {
    nudge(*main_ops, main_ops, shaker, call.args.at("shake").get<bool>());
    return nullptr;
  });
  // Only the main thread's command dispatch runs this, so reading and then clearing the
  // remembered width cannot interleave with another layout switch.
  registry.bind_sync("set_layout", [main_ops, &settings](const CommandCall& call) -> nlohmann::json {
    set_layout(*main_ops, settings, call.args.at("mode").get<std::string>());
    return nullptr;
  });
}

}  // namespace plova
