#include "core/commands/shell_commands.hpp"

#include "core/launch_args.hpp"
#include "core/link_rule.hpp"

namespace plova {

void bind_shell_commands(CommandRegistry& registry, ShellCommandContext context) {
  registry.bind_sync("open_link", [&links = context.links](const CommandCall& call) -> nlohmann::json {
    const auto& url = call.args.at("url").get_ref<const std::string&>();
    // The answer is null whether or not the address was opened; a refused or failed open is
    // not the caller's concern.
    if (may_open_link(url)) links.open_uri(url);
    return nullptr;
  });
  registry.bind_sync("show_main", [&main_window = context.main_window](const CommandCall&) -> nlohmann::json {
    main_window.show_main_window();
    return nullptr;
  });
  registry.bind_sync("launched_hidden", [args = context.launch_args](const CommandCall&) -> nlohmann::json {
    return has_hidden_flag(args);
  });
  registry.bind_sync("set_close_to_tray", [&settings = context.state.settings](const CommandCall& call) -> nlohmann::json {
    settings.set_close_to_tray(call.args.at("enabled").get<bool>());
    return nullptr;
  });
}

}  // namespace plova
