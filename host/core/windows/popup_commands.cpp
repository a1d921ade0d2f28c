// The online popup card: a small window in a monitor's corner that shows the newest card the
// main window handed over.
#include "core/window_label.hpp"
#include "core/windows/popup_rules.hpp"
#include "core/windows/window_commands.hpp"

namespace plova {

void bind_popup_commands(CommandRegistry& registry, PopupState& popup_state, EventSink& events,
                         MainWindowControl& main_window, PopupOps& popup) {
  registry.bind_sync("show_online_popup", [&popup_state, &events, &popup](const CommandCall& call) -> nlohmann::json {
    const auto& card = call.args.at("card").get_ref<const std::string&>();
    popup_state.set(card);
    if (popup.popup_exists()) {
      events.emit_to(kPopupLabel, "popup-card", card);
      popup.show_popup();
      return true;
    }
    // A new popup reads the stored card itself with popup_card once its page runs.
    return popup.create_popup(popup_position(popup.popup_monitor()));
  });
  registry.bind_sync("popup_card", [&popup_state](const CommandCall&) -> nlohmann::json {
    auto card = popup_state.get();
    return card ? nlohmann::json(*card) : nlohmann::json(nullptr);
  });
  registry.bind_sync("popup_clicked", [&events, &main_window, &popup](const CommandCall& call) -> nlohmann::json {
    popup.close_popup();
    main_window.show_main_window();
    events.emit_to_all("notification-clicked", call.args.at("target"));
    return nullptr;
  });
  registry.bind_sync("close_popup", [&popup](const CommandCall&) -> nlohmann::json {
    popup.close_popup();
    return nullptr;
  });
}

}  // namespace plova
