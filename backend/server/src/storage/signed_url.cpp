/*
 * Creates and checks the HS256 tokens behind signed object links, and builds the
 * Content-Disposition header for downloads.
 */
#include "storage/signed_url.hpp"

#include "core/jwt.hpp"

namespace plova::storage {

std::string sign_object_token(const SignedClaims& claims, long long expires_in_seconds, std::string_view secret,
                              long long now_seconds) {
  // The expiry is stored as an absolute time: with now 1000 and expires_in 60, exp is 1060.
  nlohmann::json body = {{"url", claims.url}, {"iat", now_seconds}, {"exp", now_seconds + expires_in_seconds}};
  if (!claims.transformations.empty()) body["transformations"] = claims.transformations;
  return jwt_sign_hs256(body, secret);
}

TokenCheck verify_object_token(std::string_view token, std::string_view expected_url, std::string_view secret,
                               long long now_seconds) {
  TokenCheck out;
  JwtCheck check = jwt_verify_hs256(token, secret, now_seconds);
  // Expiry is reported apart from every other failure, so callers can give it its own message. Any
  // other failure keeps the default, invalid.
  if (check.problem == JwtProblem::expired) {
    out.problem = TokenProblem::expired;
    return out;
  }
  if (check.problem != JwtProblem::none || !check.claims.is_object() || !check.claims.contains("url") ||
      !check.claims["url"].is_string() || !check.claims.contains("exp")) {
    return out;
  }
  out.claims.url = check.claims["url"].get<std::string>();
  if (check.claims.contains("transformations") && check.claims["transformations"].is_string()) {
    out.claims.transformations = check.claims["transformations"].get<std::string>();
  }
  // The claims are filled in even for a token naming another object, so callers must act on
  // problem alone.
  out.problem = out.claims.url == expected_url ? TokenProblem::none : TokenProblem::wrong_object;
  return out;
}

std::string attachment_disposition(std::string_view name) {
  std::string fallback;
  std::string encoded;
  static const char* hex = "0123456789ABCDEF";
  // Each byte is handled on its own: "é.txt" (bytes C3 A9) is encoded as "%C3%A9.txt" for
  // filename* and falls back to "__.txt" in the quoted name.
  for (unsigned char c : name) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
                 c == '_' || c == '~';
    if (plain) encoded.push_back(char(c));
    else {
      encoded.push_back('%');
      encoded.push_back(hex[c >> 4]);
      encoded.push_back(hex[c & 15]);
    }
    // Quotes, backslashes, controls and non-ASCII bytes never reach the quoted fallback.
    fallback.push_back(c >= 0x20 && c < 0x7F && c != '"' && c != '\\' ? char(c) : '_');
  }
  return "attachment; filename=\"" + fallback + "\"; filename*=UTF-8''" + encoded;
}

}  // namespace plova::storage
