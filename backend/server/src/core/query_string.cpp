/*
 * Decodes request targets. split_target separates the path from the raw query and percent-decodes
 * only the path. parse_query then splits the query into decoded key/value pairs, kept in arrival
 * order.
 */
#include "core/query_string.hpp"

namespace plova {

namespace {
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

std::optional<std::string> percent_decode(std::string_view text, bool plus_is_space) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '%') {
      // An escape needs two hex digits after '%', so "%4" at the end or "%zz" gives nullopt. With
      // plus_is_space, "a%20b+c" decodes to "a b c".
      if (i + 2 >= text.size()) return std::nullopt;
      int hi = hex_value(text[i + 1]);
      int lo = hex_value(text[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      out += char(hi * 16 + lo);
      i += 2;
    } else if (c == '+' && plus_is_space) {
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

std::optional<QueryParams> parse_query(std::string_view query) {
  QueryParams params;
  while (!query.empty()) {
    auto amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
    // Empty pairs, such as the middle of "a=1&&b=2", are skipped. A key without '=' gets an empty
    // value.
    if (pair.empty()) continue;
    auto eq = pair.find('=');
    auto key = percent_decode(pair.substr(0, eq), true);
    auto value = percent_decode(eq == std::string_view::npos ? std::string_view{} : pair.substr(eq + 1), true);
    if (!key || !value) return std::nullopt;
    params.emplace_back(std::move(*key), std::move(*value));
  }
  return params;
}

std::optional<std::string> query_value(const QueryParams& params, std::string_view key) {
  for (const auto& [k, v] : params) {
    if (k == key) return v;
  }
  return std::nullopt;
}

std::optional<Target> split_target(std::string_view target) {
  auto q = target.find('?');
  // The path is decoded with plus_is_space false, so a '+' in a path stays a '+'. The query is
  // kept raw for parse_query.
  auto path = percent_decode(target.substr(0, q), false);
  if (!path) return std::nullopt;
  return Target{std::move(*path), q == std::string_view::npos ? std::string{} : std::string(target.substr(q + 1))};
}

}  // namespace plova
