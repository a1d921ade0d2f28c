/*
 * Checks a command's JSON arguments against its list of typed rules and produces one user-facing
 * sentence for the first failure. satisfies decides each rule, and describe words the expected
 * type for the error text. check_args walks the rules in order and stops at the first one that
 * fails.
 */
#include "core/commands/command_args.hpp"

#include <cstdint>

namespace plova {
namespace {

std::string describe(const ArgSpec& spec) {
  switch (spec.type) {
    case ArgType::Boolean:
      return "true or false";
    case ArgType::String:
      return "a string";
    case ArgType::StringOrNull:
      return "a string or null";
    case ArgType::UnsignedCount:
      return "a whole number from 0 to 4294967295";
  }
  // Reached only for a value outside the enum's listed cases.
  return "valid";
}

bool satisfies(const ArgSpec& spec, const nlohmann::json& value) {
  switch (spec.type) {
    case ArgType::Boolean:
      return value.is_boolean();
    case ArgType::String:
      return value.is_string();
    case ArgType::StringOrNull:
      return value.is_string() || value.is_null();
    case ArgType::UnsignedCount:
      // Only integer JSON numbers count: a fraction (or 1e3 written as a float) is refused.
      if (value.is_number_unsigned()) return value.get<std::uint64_t>() <= UINT32_MAX;
      // Negative integers land here and fail n >= 0. A large positive number is read as unsigned
      // above, so 4294967296 fails the first check.
      if (value.is_number_integer()) {
        auto n = value.get<std::int64_t>();
        return n >= 0 && n <= static_cast<std::int64_t>(UINT32_MAX);
      }
      return false;
  }
  return false;
}

}  // namespace

std::optional<std::string> check_args(const std::string& command, const std::vector<ArgSpec>& specs,
                                      const nlohmann::json& args) {
  if (!args.is_object()) return "The arguments of " + command + " must be a JSON object.";
  // Rules are checked in table order, so a call missing two arguments names only the first missing
  // one.
  for (const auto& spec : specs) {
    auto it = args.find(spec.name);
    if (it == args.end())
      return "The command " + command + " needs the argument " + spec.name + ".";
    if (!satisfies(spec, *it))
      return "The argument " + spec.name + " of " + command + " must be " + describe(spec) + ".";
  }
  return std::nullopt;
}

}  // namespace plova
