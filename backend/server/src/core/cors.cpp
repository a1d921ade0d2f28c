/*
 * Decides which page origins get cross-origin headers and builds those headers. allows() looks for
 * the origin in the configured list. Both header builders call allows() first, and for an origin
 * not on the list they answer only Vary: Origin, so shared caches keep answers for different
 * origins apart.
 */
#include "core/cors.hpp"

#include <algorithm>

namespace plova {

namespace {
// Headers supabase-js reads from answers.
constexpr const char* kExposed =
    "Content-Range, Range-Unit, Content-Location, Location, Preference-Applied, X-Supabase-Api-Version, "
    "Content-Length, Content-Type";
// Sent as Access-Control-Allow-Headers when the preflight names no headers, or names them in a
// form that is not echoed.
constexpr const char* kDefaultAllowedHeaders =
    "authorization, apikey, content-type, x-client-info, x-supabase-api-version, prefer, range, range-unit, "
    "accept, accept-profile, content-profile, x-upsert, cache-control, x-retry-count";

// Request header lists are echoed only when they are plain header-name tokens.
bool plain_header_list(std::string_view list) {
  // A list longer than 1024 characters, or one with any character other than letters, digits, '-',
  // '_', ',' and space, falls back to the default list.
  if (list.size() > 1024) return false;
  return std::all_of(list.begin(), list.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == ',' || c == ' ';
  });
}
}  // namespace

CorsPolicy::CorsPolicy(std::vector<std::string> allowed_origins) : allowed_(std::move(allowed_origins)) {}

bool CorsPolicy::allows(std::string_view origin) const {
  // Exact, case-sensitive string comparison, so a trailing slash or a different letter case makes
  // an origin not match.
  return std::find(allowed_.begin(), allowed_.end(), origin) != allowed_.end();
}

std::vector<std::pair<std::string, std::string>> CorsPolicy::answer_headers(std::string_view origin) const {
  if (!allows(origin)) return {{"Vary", "Origin"}};
  return {{"Access-Control-Allow-Origin", std::string(origin)},
          {"Access-Control-Expose-Headers", kExposed},
          {"Vary", "Origin"}};
}

std::vector<std::pair<std::string, std::string>> CorsPolicy::preflight_headers(
    std::string_view origin, std::string_view requested_headers) const {
  if (!allows(origin)) return {{"Vary", "Origin"}};
  std::string headers = kDefaultAllowedHeaders;
  // A plain requested list replaces the default list verbatim, so whatever plain header names the
  // browser asks for are permitted.
  if (!requested_headers.empty() && plain_header_list(requested_headers)) headers = std::string(requested_headers);
  return {{"Access-Control-Allow-Origin", std::string(origin)},
          {"Access-Control-Allow-Methods", "GET, HEAD, POST, PUT, PATCH, DELETE, OPTIONS"},
          {"Access-Control-Allow-Headers", headers},
          {"Access-Control-Expose-Headers", kExposed},
          {"Access-Control-Max-Age", "86400"},
          {"Vary", "Origin"}};
}

}  // namespace plova
