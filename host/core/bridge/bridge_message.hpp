#pragma once
// The messages a page posts to the host through the bridge script, and the scripts the host
// runs in a page. Both ends are plain text so they are checked here without a web engine.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <variant>

namespace plova {

struct InvokeMessage {
  std::string command;
  nlohmann::json args;
};
struct EmitMessage {
  std::string event;
  nlohmann::json payload;
};
struct AutostartMessage {
  std::string command;  // one of the bridge-scoped autostart command names
};
struct MalformedMessage {
  std::string error;
};
using BridgeMessage = std::variant<InvokeMessage, EmitMessage, AutostartMessage, MalformedMessage>;

// The host accepts a message only when it carries the token that was given to the page's top
// frame. Frames never receive the bridge script, so they cannot know it.
struct ParsedBridgeMessage {
  std::string token;
  BridgeMessage message;
};

ParsedBridgeMessage parse_bridge_message(std::string_view text);

// Event names are short words of letters, digits and "-", "/", ":", "_".
bool is_valid_event_name(std::string_view name);

struct BridgeIdentity {
  std::string label;
  std::string token;
};

// The script injected at document start into the top frame of every view; it defines
// window.plovaHost.
std::string bridge_script(const BridgeIdentity& identity);

// The script that hands an event to the page's listeners.
std::string event_delivery_script(std::string_view event, const nlohmann::json& payload);

}  // namespace plova
