// The session relay: the main window's sign-in session, held as an opaque text and handed to
// the other windows, which are told whenever it changes.
#include "core/window_label.hpp"
#include "core/windows/window_commands.hpp"

namespace plova {

void bind_session_commands(CommandRegistry& registry, SharedSession& session, EventSink& events, ChatWindowOps& chats) {
  registry.bind_sync("share_session", [&session, &events, &chats](const CommandCall& call) -> nlohmann::json {
    const auto& value = call.args.at("session");
    session.set(value.is_null() ? std::nullopt : std::optional<std::string>(value.get<std::string>()));
    // Every call is announced, also an unchanged value, and never under the lock.
    events.emit_to_all("session-updated", value);
    // Read again: a concurrent share may have stored a session in the meantime, and then the
    // chat windows stay.
    if (!session.get()) chats.close_chat_windows();
    return nullptr;
  });
  registry.bind_sync("shared_session", [&session](const CommandCall&) -> nlohmann::json {
    auto value = session.get();
    return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
  });
  registry.bind_sync("request_session_refresh", [&events](const CommandCall&) -> nlohmann::json {
    events.emit_to(kMainLabel, "session-refresh-needed", nullptr);
    return nullptr;
  });
}

}  // namespace plova
