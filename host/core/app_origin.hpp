#pragma once
// The private origin the embedded client is served from.
#include <string_view>

namespace plova {

inline constexpr std::string_view kAppScheme = "plova";
inline constexpr std::string_view kAppOrigin = "plova://app";
inline constexpr std::string_view kAppPageUri = "plova://app/index.html";

// Whether an address lies inside the private origin ("plova://app/..."). Anything else —
// another scheme, another host, a look-alike such as "plova://app.evil/" — does not.
inline bool is_app_uri(std::string_view uri) {
  return uri.starts_with(kAppOrigin) && uri.size() > kAppOrigin.size() && uri[kAppOrigin.size()] == '/';
}

}  // namespace plova
