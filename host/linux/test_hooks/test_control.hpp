#pragma once
// TEST BUILDS ONLY (compiled with PLOVA_TEST_HOOKS). A control socket that lets integration
// tests look inside the running program: run script in a window and read the result, list
// windows, open extra windows, send events, see which links would have been opened.
//
// Protocol: connect to the Unix socket named by PLOVA_TEST_CONTROL; send one JSON object per
// line {"op": "...", ...}; each gets one line back: {"ok": true, "result": ...} or
// {"ok": false, "error": "..."}.
//
// Feature modules add their own operations from a file in this folder:
//   static const bool registered = plova::linux_host::test_hooks::register_op("tray_state", handler);
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "core/host_services.hpp"

namespace plova::linux_host {
struct HostRuntime;
}

namespace plova::linux_host::test_hooks {

// Answers an operation exactly once, now or later: a result, or an error text.
using OpReply = std::function<void(nlohmann::json result, std::string error)>;
using OpHandler = std::function<void(HostRuntime& runtime, const nlohmann::json& request, OpReply reply)>;

bool register_op(const std::string& name, OpHandler handler);

// With PLOVA_TEST_RECORD_LINKS=1 in the environment, links are recorded (op "opened_links")
// instead of being handed to the desktop.
std::unique_ptr<LinkOpener> link_opener_for_tests(std::unique_ptr<LinkOpener> real);

// Starts listening when PLOVA_TEST_CONTROL names a socket path.
void start(HostRuntime& runtime);

}  // namespace plova::linux_host::test_hooks
