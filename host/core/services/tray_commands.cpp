/*
 * Registers "set_unread", which turns the reported count into both the tray tooltip and the
 * launcher badge in one call.
 */
#include "core/services/tray_commands.hpp"

namespace plova {

void bind_tray_commands(CommandRegistry& registry, UnreadIndicators& indicators) {
  registry.bind_sync("set_unread", [&indicators](const CommandCall& call) -> nlohmann::json {
    const auto count = call.args.at("count").get<std::uint64_t>();
    indicators.set_tray_tooltip(tray_tooltip(count));
    indicators.set_launcher_badge(launcher_badge(count));
    return nullptr;
  });
}

}  // namespace plova
