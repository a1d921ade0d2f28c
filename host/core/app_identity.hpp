#pragma once
// The product's identity, fixed at build time. Every title, tray text, folder name and
// credential-store service derives from these constants, never from a literal elsewhere.
#include <string_view>

namespace plova {

inline constexpr std::string_view kProductName = "plova";
inline constexpr std::string_view kVersion = "0.1.0";
inline constexpr std::string_view kAppIdentifier = "com.quorlbyzeph.messenger";
inline constexpr std::string_view kHiddenFlag = "--hidden";

}  // namespace plova
