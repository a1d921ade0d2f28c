#pragma once
// Routes the messages of one page to the command table or the event relay, after making sure
// they come from the top frame of the private origin.
#include <string>
#include <string_view>

#include "core/commands/command_registry.hpp"
#include "core/host_services.hpp"

namespace plova {

struct BridgeCaller {
  std::string label;           // from the host's window registry, never from the message
  std::string expected_token;  // the token given to that window's top frame
  std::string page_uri;        // the address the window shows now
};

inline constexpr const char* kForeignCallerText = "plova only takes calls from its own page.";

class BridgeRouter {
 public:
  BridgeRouter(const CommandRegistry& registry, EventSink& events) : registry_(registry), events_(events) {}

  void handle(const BridgeCaller& caller, std::string_view message_text, CommandReply reply) const;

 private:
  const CommandRegistry& registry_;
  EventSink& events_;
};

}  // namespace plova
