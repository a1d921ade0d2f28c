#pragma once
// The commands that act on windows: the session relay, chat windows, the online popup card,
// the nudge and the main window's layout.
#include <memory>

#include "core/commands/command_registry.hpp"
#include "core/host_services.hpp"
#include "core/host_state.hpp"
#include "core/windows/shaker.hpp"
#include "core/windows/window_ops.hpp"

namespace plova {

struct WindowCommandContext {
  HostState& state;
  EventSink& events;
  MainWindowControl& main_window;
  ChatWindowOps& chats;
  PopupOps& popup;
  std::shared_ptr<MainWindowOps> main_ops;
  Shaker& shaker;
};

void bind_window_commands(CommandRegistry& registry, WindowCommandContext context);

// Each group on its own, as bind_window_commands binds them.
void bind_session_commands(CommandRegistry& registry, SharedSession& session, EventSink& events, ChatWindowOps& chats);
void bind_chat_window_commands(CommandRegistry& registry, ChatWindowOps& chats);
void bind_popup_commands(CommandRegistry& registry, PopupState& popup_state, EventSink& events,
                         MainWindowControl& main_window, PopupOps& popup);
void bind_nudge_and_layout_commands(CommandRegistry& registry, Settings& settings,
                                    std::shared_ptr<MainWindowOps> main_ops, Shaker& shaker);

}  // namespace plova
