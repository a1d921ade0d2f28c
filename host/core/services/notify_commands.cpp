/*
 * Registers the "notify" command, which passes the client's title, body and target to the
 * Notifier. Also defines the click handler, which shows the main window and then broadcasts the
 * target to every window.
 */
#include "core/services/notify_commands.hpp"

namespace plova {

void bind_notify_commands(CommandRegistry& registry, Notifier& notifier) {
  registry.bind_sync("notify", [&notifier](const CommandCall& call) -> nlohmann::json {
    // at and get throw when title, body or target is missing or not a string, so the command fails
    // before anything is shown.
    notifier.show(call.args.at("title").get<std::string>(), call.args.at("body").get<std::string>(),
                  call.args.at("target").get<std::string>());
    return nullptr;
  });
}

void notification_clicked(const std::string& target, MainWindowControl& main_window, EventSink& events) {
  main_window.show_main_window();
  events.emit_to_all("notification-clicked", target);
}

}  // namespace plova
