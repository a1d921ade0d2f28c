/*
 * Splits a URL into a lower-cased scheme, a host and an optional port, and rebuilds origin text
 * from them. parse_web_origin looks only at the part between "://" and the first "/", "?" or "#".
 * It refuses user info and any character outside a narrow host set.
 */
#include "core/web_origin.hpp"

#include <algorithm>
#include <cctype>

namespace plova {
namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

bool is_ipv4(std::string_view host) {
  int parts = 0;
  size_t start = 0;
  while (start <= host.size()) {
    size_t dot = host.find('.', start);
    auto part = host.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (part.empty() || part.size() > 3 || !std::all_of(part.begin(), part.end(), ::isdigit)) return false;
    ++parts;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return parts == 4;
}

}  // namespace

std::string WebOrigin::text() const { return text_with_scheme(scheme); }

std::string WebOrigin::text_with_scheme(std::string_view other_scheme) const {
  std::string out = std::string(other_scheme) + "://" + host;
  if (!port.empty()) out += ":" + port;
  return out;
}

bool WebOrigin::is_address_or_localhost() const {
  return host == "localhost" || host.starts_with('[') || is_ipv4(host);
}

std::optional<WebOrigin> parse_web_origin(std::string_view url) {
  // sep == 0 refuses a URL with an empty scheme, such as "://host".
  auto sep = url.find("://");
  if (sep == std::string_view::npos || sep == 0) return std::nullopt;
  WebOrigin origin;
  origin.scheme = lower(url.substr(0, sep));
  auto rest = url.substr(sep + 3);
  auto authority = rest.substr(0, rest.find_first_of("/?#"));
  if (authority.find('@') != std::string_view::npos) return std::nullopt;
  std::string_view host = authority;
  // A bracketed host keeps its brackets and its inner colons; only a ':' directly after ']' starts
  // a port.
  if (authority.starts_with('[')) {
    auto close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = authority.substr(0, close + 1);
    auto after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after[0] != ':') return std::nullopt;
      origin.port = std::string(after.substr(1));
    }
  } else if (auto colon = authority.rfind(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    origin.port = std::string(authority.substr(colon + 1));
  }
  if (host.empty()) return std::nullopt;
  // all_of on an empty port is true, so a URL without a port passes this check.
  if (!std::all_of(origin.port.begin(), origin.port.end(), ::isdigit)) return std::nullopt;
  for (char c : host) {
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '[' || c == ']' || c == ':'))
      return std::nullopt;
  }
  origin.host = lower(host);
  return origin;
}

}  // namespace plova
