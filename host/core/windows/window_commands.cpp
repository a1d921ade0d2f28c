#include "core/windows/window_commands.hpp"

namespace plova {

// Hands each command group the parts of the context it uses; the shared main window handle is
// moved into the nudge and layout group.
void bind_window_commands(CommandRegistry& registry, WindowCommandContext c) {
  bind_session_commands(registry, c.state.shared_session, c.events, c.chats);
  bind_chat_window_commands(registry, c.chats);
  bind_popup_commands(registry, c.state.popup, c.events, c.main_window, c.popup);
  bind_nudge_and_layout_commands(registry, c.state.settings, std::move(c.main_ops), c.shaker);
}

}  // namespace plova
