#pragma once
// Origins of the web addresses in the build settings, as the content policy needs them.
#include <optional>
#include <string>
#include <string_view>

namespace plova {

struct WebOrigin {
  std::string scheme;  // lower case, e.g. "https"
  std::string host;    // lower case; IPv6 addresses keep their brackets
  std::string port;    // empty when the address names none

  // "scheme://host[:port]"
  std::string text() const;
  std::string text_with_scheme(std::string_view other_scheme) const;
  // An address or "localhost" has no domain to widen to subdomains.
  bool is_address_or_localhost() const;
};

// The origin of an absolute "scheme://host[:port][/...]" address; nothing when malformed.
std::optional<WebOrigin> parse_web_origin(std::string_view url);

}  // namespace plova
