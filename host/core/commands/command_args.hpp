#pragma once
// Declarative argument rules of the host commands. A call is checked against its command's
// rules before any handler runs, so a malformed call changes nothing.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace plova {

enum class ArgType {
  Boolean,
  String,
  StringOrNull,
  UnsignedCount,  // a whole JSON number from 0 to 4294967295
};

struct ArgSpec {
  std::string name;  // the exact JSON key, e.g. "friendId"
  ArgType type;
};

// The error text for the first argument that breaks its rule, or nothing when all hold.
// Members that no rule names are ignored, as the shell always did.
std::optional<std::string> check_args(const std::string& command, const std::vector<ArgSpec>& specs,
                                      const nlohmann::json& args);

}  // namespace plova
