/*
 * Reports whether any command-line argument equals the quiet-start flag exactly.
 */
#include "core/launch_args.hpp"

#include <algorithm>

#include "core/app_identity.hpp"

namespace plova {

bool has_hidden_flag(std::span<const std::string> args) {
  return std::any_of(args.begin(), args.end(), [](const std::string& a) { return a == kHiddenFlag; });
}

}  // namespace plova
