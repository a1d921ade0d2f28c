/*
 * Recording versions of EventSink, LinkOpener and MainWindowControl, whose public vectors and
 * counters tests read afterwards, plus a call helper that checks the answer count.
 */
#pragma once
// Recording stand-ins for the platform services, for tests of the command handlers.
#include <string>
#include <utility>
#include <vector>

#include "core/commands/command_registry.hpp"
#include "core/host_services.hpp"

namespace plova::testing {

struct SentEvent {
  std::string target;  // a label, or "*" for every window
  std::string event;
  nlohmann::json payload;
  // Defaulted equality lets a test compare a whole event at once.
  bool operator==(const SentEvent&) const = default;
};

class RecordingEvents : public EventSink {
 public:
  void emit_to_all(std::string_view event, const nlohmann::json& payload) override {
    sent.push_back({"*", std::string(event), payload});
  }
  void emit_to(std::string_view label, std::string_view event, const nlohmann::json& payload) override {
    sent.push_back({std::string(label), std::string(event), payload});
  }
  std::vector<SentEvent> sent;
};

class RecordingLinks : public LinkOpener {
 public:
  bool open_uri(const std::string& uri) override {
    opened.push_back(uri);
    // Setting succeed to false makes opening fail while the URI is still recorded.
    return succeed;
  }
  std::vector<std::string> opened;
  bool succeed = true;
};

class CountingMainWindow : public MainWindowControl {
 public:
  void show_main_window() override { ++shown; }
  int shown = 0;
};

// Dispatches synchronously and returns the one answer.
inline CommandResult call(const CommandRegistry& registry, const std::string& command, nlohmann::json args,
                          const std::string& caller = "main") {
  // Starts as a failure so a command that never answers shows "no answer".
  CommandResult out = CommandResult::failure("no answer");
  int answers = 0;
  // Uses dispatch's default scope, so bridge-scoped commands can't be reached through call.
  registry.dispatch({command, caller, std::move(args)}, [&](CommandResult r) {
    out = std::move(r);
    ++answers;
  });
  // Any count other than one replaces the result, so a double answer fails the test too.
  if (answers != 1) out = CommandResult::failure("answered " + std::to_string(answers) + " times");
  return out;
}

}  // namespace plova::testing
