/*
 * Signs and checks HS256 JSON web tokens. Signing base64url-encodes a fixed header and the claims,
 * joins them with '.', and appends the HMAC-SHA256 of that text. Verifying needs exactly three
 * dot-separated parts, decodes and parses them, then checks the algorithm, the signature and the
 * expiry in that order. Any failure before the signature check leaves the result at its default,
 * malformed.
 */
#include "core/jwt.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "core/base64url.hpp"

namespace plova {

namespace {
std::string hmac_sha256(std::string_view key, std::string_view data) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  HMAC(EVP_sha256(), key.data(), int(key.size()), reinterpret_cast<const unsigned char*>(data.data()), data.size(),
       out, &len);
  return std::string(reinterpret_cast<char*>(out), len);
}
}  // namespace

std::string jwt_sign_hs256(const nlohmann::json& claims, std::string_view secret) {
  static const std::string header = base64url_encode(R"({"alg":"HS256","typ":"JWT"})");
  std::string signing_input = header + "." + base64url_encode(claims.dump());
  return signing_input + "." + base64url_encode(hmac_sha256(secret, signing_input));
}

JwtCheck jwt_verify_hs256(std::string_view token, std::string_view secret, long long now_seconds) {
  JwtCheck result;
  auto first = token.find('.');
  if (first == std::string_view::npos) return result;
  auto second = token.find('.', first + 1);
  if (second == std::string_view::npos || token.find('.', second + 1) != std::string_view::npos) return result;
  auto header_text = base64url_decode(token.substr(0, first));
  auto payload_text = base64url_decode(token.substr(first + 1, second - first - 1));
  auto signature = base64url_decode(token.substr(second + 1));
  if (!header_text || !payload_text || !signature) return result;
  auto header = nlohmann::json::parse(*header_text, nullptr, false);
  auto payload = nlohmann::json::parse(*payload_text, nullptr, false);
  if (!header.is_object() || !payload.is_object()) return result;
  if (header.value("alg", "") != "HS256") return result;
  // The MAC is computed over the token's own header.payload text rather than a re-encoding, so it
  // matches exactly what the signer hashed.
  std::string expected = hmac_sha256(secret, token.substr(0, second));
  // Lengths are compared first, then the bytes with CRYPTO_memcmp, whose running time does not
  // depend on where they differ. Because the signature is checked before expiry, an expired forged
  // token reports bad_signature.
  if (expected.size() != signature->size() || CRYPTO_memcmp(expected.data(), signature->data(), expected.size()) != 0) {
    result.problem = JwtProblem::bad_signature;
    return result;
  }
  // A token with no numeric exp counts as expired, and exp equal to now is already expired: exp
  // 1000 at now 1000 fails.
  if (!payload.contains("exp") || !payload["exp"].is_number() || payload["exp"].get<double>() <= double(now_seconds)) {
    result.problem = JwtProblem::expired;
    return result;
  }
  result.problem = JwtProblem::none;
  result.claims = std::move(payload);
  return result;
}

}  // namespace plova
