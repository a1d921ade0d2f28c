#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace plova {

// Unpadded base64url, as JWTs use it.
std::string base64url_encode(std::string_view bytes);
// Accepts padded or unpadded input; nullopt on any character outside the alphabet.
std::optional<std::string> base64url_decode(std::string_view text);

}  // namespace plova
