#pragma once
// HS256 JSON web tokens: the access tokens the auth module issues and every module verifies.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace plova {

std::string jwt_sign_hs256(const nlohmann::json& claims, std::string_view secret);

enum class JwtProblem { none, malformed, bad_signature, expired };

struct JwtCheck {
  JwtProblem problem = JwtProblem::malformed;
  nlohmann::json claims;  // set only when problem == none
};

// Checks form, algorithm (HS256 only; "none" and others are refused), signature and expiry.
JwtCheck jwt_verify_hs256(std::string_view token, std::string_view secret, long long now_seconds);

}  // namespace plova
