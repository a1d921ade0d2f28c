#pragma once
// Cross-origin rules: which page origins may call the server, and the headers their answers carry.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plova {

class CorsPolicy {
 public:
  explicit CorsPolicy(std::vector<std::string> allowed_origins);

  bool allows(std::string_view origin) const;
  // Headers for an ordinary answer to a request from `origin` (empty when the origin is not allowed).
  std::vector<std::pair<std::string, std::string>> answer_headers(std::string_view origin) const;
  // Headers for a preflight; `requested_headers` is Access-Control-Request-Headers.
  std::vector<std::pair<std::string, std::string>> preflight_headers(std::string_view origin,
                                                                     std::string_view requested_headers) const;

 private:
  std::vector<std::string> allowed_;
};

}  // namespace plova
