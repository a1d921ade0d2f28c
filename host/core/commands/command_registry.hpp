#pragma once
// The command table of the bridge: every command the pages may call, its argument rules, and
// the handler bound to it. The protocol (names and argument rules) is declared once in
// command_table.cpp; each feature module binds handlers for its own commands, so adding a
// behaviour never means editing a central switch.
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/commands/command_args.hpp"

namespace plova {

struct CommandCall {
  std::string command;
  std::string caller;  // the calling window's label, from the host's own window registry
  nlohmann::json args;  // checked against the command's rules before any handler sees it
};

struct CommandResult {
  bool ok = true;
  nlohmann::json value;  // the answer when ok
  std::string error;     // one sentence for the user when not ok

  static CommandResult success(nlohmann::json value = nullptr) { return {true, std::move(value), {}}; }
  static CommandResult failure(std::string error) { return {false, nullptr, std::move(error)}; }
};

// Answers a call exactly once; a handler may keep it and answer later (asynchronous commands).
using CommandReply = std::function<void(CommandResult)>;
using CommandHandler = std::function<void(const CommandCall&, CommandReply)>;
// A handler that answers before it returns; throwing HostError answers with its message.
using SyncCommandHandler = std::function<nlohmann::json(const CommandCall&)>;

enum class CommandScope {
  Public,  // callable by name through plovaHost.invoke
  Bridge,  // reached only through the bridge's own services (autostart), not by invoke
};

struct CommandSpec {
  std::string name;
  std::vector<ArgSpec> args;
  CommandScope scope = CommandScope::Public;
};

class CommandRegistry {
 public:
  void declare(CommandSpec spec);
  // Binds the behaviour of a declared command; binding an undeclared one or binding twice is a
  // programming error and throws std::logic_error at start-up.
  void bind(const std::string& name, CommandHandler handler);
  void bind_sync(const std::string& name, SyncCommandHandler handler);

  bool is_declared(const std::string& name) const;
  bool is_bound(const std::string& name) const;
  std::vector<std::string> declared_names() const;

  // Checks the call and runs its handler. `reply` is called exactly once: at once for every
  // refusal, otherwise whenever the handler answers.
  void dispatch(CommandCall call, CommandReply reply, CommandScope via = CommandScope::Public) const;

 private:
  struct Entry {
    CommandSpec spec;
    CommandHandler handler;
  };
  std::map<std::string, Entry, std::less<>> entries_;
};

// The text a declared command answers while no module provides its behaviour in this build.
std::string not_available_text(const std::string& command);

}  // namespace plova
