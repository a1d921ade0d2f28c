// Chat windows: one per friend, beside the main window in a cascade.
#include "core/window_label.hpp"
#include "core/windows/chat_window_rules.hpp"
#include "core/windows/window_commands.hpp"

namespace plova {

void bind_chat_window_commands(CommandRegistry& registry, ChatWindowOps& chats) {
  registry.bind_sync("open_chat_window", [&chats](const CommandCall& call) -> nlohmann::json {
    const auto& friend_id = call.args.at("friendId").get_ref<const std::string&>();
    if (!is_valid_friend_id(friend_id)) return false;
    const auto label = chat_label(friend_id);
    if (chats.bring_forward(label)) return true;
    // Counted before the new window exists, so it is not a step of its own cascade.
    const int open_chats = chats.count_chat_windows();
    ChatWindowSpec spec{label, chat_window_title(call.args.at("title").get_ref<const std::string&>()), std::nullopt};
    if (auto frame = chats.main_window_frame())
      spec.position_logical = chat_window_position(frame, chats.main_window_monitor(), open_chats);
    return chats.create_chat_window(spec);
  });
  registry.bind_sync("close_chat_windows", [&chats](const CommandCall&) -> nlohmann::json {
    chats.close_chat_windows();
    return nullptr;
  });
}

}  // namespace plova
