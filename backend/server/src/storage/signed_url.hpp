#pragma once
// Signed object links: an HS256 token naming "<bucket>/<name>" (and the image transform, when the
// link is a preview), valid until its expiry. The token alone grants the read.
#include <optional>
#include <string>
#include <string_view>

namespace plova::storage {

struct SignedClaims {
  std::string url;              // "<bucket>/<name>"
  std::string transformations;  // canonical transform query, empty for plain links
};

std::string sign_object_token(const SignedClaims& claims, long long expires_in_seconds, std::string_view secret,
                              long long now_seconds);

enum class TokenProblem { none, invalid, expired, wrong_object };
struct TokenCheck {
  TokenProblem problem = TokenProblem::invalid;
  SignedClaims claims;
};
TokenCheck verify_object_token(std::string_view token, std::string_view expected_url, std::string_view secret,
                               long long now_seconds);

// Content-Disposition for a download under `name`: an ASCII fallback plus the UTF-8 filename*.
std::string attachment_disposition(std::string_view name);

}  // namespace plova::storage
