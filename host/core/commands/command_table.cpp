/*
 * Declares the host's command protocol: twenty-two public commands callable through invoke and
 * three autostart services in Bridge scope. Each comes with the names and types of its required
 * arguments.
 */
#include "core/commands/command_table.hpp"

namespace plova {

void declare_host_commands(CommandRegistry& registry) {
  using T = ArgType;
  // An empty rule list still requires the arguments to be a JSON object, but it accepts any
  // members.
  const std::vector<CommandSpec> table{
      {"set_close_to_tray", {{"enabled", T::Boolean}}},
      {"notify", {{"title", T::String}, {"body", T::String}, {"target", T::String}}},
      {"nudge_window", {{"shake", T::Boolean}}},
      {"set_layout", {{"mode", T::String}}},  // any other mode than "list" or "conversation" does nothing
      {"share_session", {{"session", T::StringOrNull}}},
      {"shared_session", {}},
      {"request_session_refresh", {}},
      {"open_chat_window", {{"friendId", T::String}, {"title", T::String}}},
      {"close_chat_windows", {}},
      {"show_online_popup", {{"card", T::String}}},
      {"set_unread", {{"count", T::UnsignedCount}}},
      {"popup_card", {}},
      {"popup_clicked", {{"target", T::String}}},
      {"close_popup", {}},
      {"open_download_page", {}},
      {"open_link", {{"url", T::String}}},
      {"show_main", {}},
      {"forget_login", {}},
      {"save_login", {{"email", T::String}, {"password", T::String}}},
      {"saved_login", {}},
      {"install_update", {}},
      {"launched_hidden", {}},
      {kAutostartIsEnabled, {}, CommandScope::Bridge},
      {kAutostartEnable, {}, CommandScope::Bridge},
      {kAutostartDisable, {}, CommandScope::Bridge},
  };
  // A repeated name here would make declare throw std::logic_error, so each name must appear only
  // once.
  for (const auto& spec : table) registry.declare(spec);
}

}  // namespace plova
