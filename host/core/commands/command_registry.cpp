/*
 * Keeps one entry per command name, pairing its declared spec with an optional handler. Commands
 * are declared first and bound afterwards. dispatch looks up the entry, checks its scope, then its
 * arguments, then runs the handler through a wrapper that lets only the first answer through. A
 * declared command with no handler answers with not_available_text.
 */
#include "core/commands/command_registry.hpp"

#include <atomic>
#include <stdexcept>

#include "core/host_error.hpp"

namespace plova {

std::string not_available_text(const std::string& command) {
  return "The command " + command + " isn't available in this version of plova yet.";
}

void CommandRegistry::declare(CommandSpec spec) {
  // The name is copied before spec is moved into the entry, so the error text can still name it.
  auto name = spec.name;
  if (!entries_.emplace(name, Entry{std::move(spec), nullptr}).second)
    throw std::logic_error("command declared twice: " + name);
}

void CommandRegistry::bind(const std::string& name, CommandHandler handler) {
  auto it = entries_.find(name);
  if (it == entries_.end()) throw std::logic_error("binding an undeclared command: " + name);
  if (it->second.handler) throw std::logic_error("command bound twice: " + name);
  it->second.handler = std::move(handler);
}

void CommandRegistry::bind_sync(const std::string& name, SyncCommandHandler handler) {
  // The handler's return value becomes a success. A throw escapes to dispatch's catch blocks.
  bind(name, [handler = std::move(handler)](const CommandCall& call, CommandReply reply) {
    reply(CommandResult::success(handler(call)));
  });
}

bool CommandRegistry::is_declared(const std::string& name) const { return entries_.contains(name); }

bool CommandRegistry::is_bound(const std::string& name) const {
  auto it = entries_.find(name);
  // True only when the command is declared and a non-empty handler was bound.
  return it != entries_.end() && it->second.handler;
}

std::vector<std::string> CommandRegistry::declared_names() const {
  std::vector<std::string> names;
  // The map keeps its keys sorted, so the names come back in lexicographic order.
  for (const auto& [name, entry] : entries_) names.push_back(name);
  return names;
}

void CommandRegistry::dispatch(CommandCall call, CommandReply reply, CommandScope via) const {
  auto it = entries_.find(call.command);
  // A command of the other scope answers exactly like an unknown one, so invoke cannot tell that a
  // Bridge command exists.
  if (it == entries_.end() || it->second.spec.scope != via) {
    reply(CommandResult::failure("plova has no command named \"" + call.command + "\"."));
    return;
  }
  // A missing args value becomes an empty object, so commands with no rules accept it.
  if (call.args.is_null()) call.args = nlohmann::json::object();
  if (auto problem = check_args(call.command, it->second.spec.args, call.args)) {
    reply(CommandResult::failure(*problem));
    return;
  }
  if (!it->second.handler) {
    reply(CommandResult::failure(not_available_text(call.command)));
    return;
  }
  // A handler that throws before answering still answers; one that already answered and then
  // throws must not answer twice.
  auto answered = std::make_shared<std::atomic<bool>>(false);
  // Every copy of once shares the same flag, so the first answer wins even if the handler answers
  // later from elsewhere.
  CommandReply once = [answered, reply = std::move(reply)](CommandResult result) {
    if (!answered->exchange(true)) reply(std::move(result));
  };
  try {
    it->second.handler(call, once);
  } catch (const HostError& e) {
    // HostError text is written for people and is passed on unchanged. Any other std::exception
    // gets a generic sentence.
    once(CommandResult::failure(e.what()));
  } catch (const std::exception&) {
    once(CommandResult::failure("Something went wrong in plova. Please try again."));
  }
}

}  // namespace plova
