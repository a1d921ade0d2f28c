#pragma once
// The host's one error type. Its message is a single sentence that the client may show to
// the user unchanged, so it is written for people, not for logs.
#include <stdexcept>
#include <string>

namespace plova {

class HostError : public std::runtime_error {
 public:
  explicit HostError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace plova
