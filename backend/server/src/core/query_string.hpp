#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plova {

using QueryParams = std::vector<std::pair<std::string, std::string>>;

// Percent-decoding; '+' means a blank as in form encoding. nullopt on a broken escape.
std::optional<std::string> percent_decode(std::string_view text, bool plus_is_space);
// "a=1&b=2" -> [(a,1),(b,2)] in order, duplicates kept. nullopt when an escape is broken.
std::optional<QueryParams> parse_query(std::string_view query);
// The first value of a key, if any.
std::optional<std::string> query_value(const QueryParams& params, std::string_view key);

struct Target {
  std::string path;   // decoded path
  std::string query;  // raw query, without '?'
};
std::optional<Target> split_target(std::string_view target);

}  // namespace plova
