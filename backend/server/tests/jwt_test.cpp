/*
 * Exercises base64url coding and HS256 signing and checking: round trips, expiry, wrong secrets,
 * altered payloads, the none algorithm and strings that are not three dot-separated parts.
 */
#include <gtest/gtest.h>

#include "core/base64url.hpp"
#include "core/jwt.hpp"

using namespace plova;

TEST(Base64Url, RoundTripsAndRefusesForeignCharacters) {
  // Inputs run from zero to six characters so every length remainder mod 3 is covered, plus
  // non-ASCII bytes with a NUL, which needs the explicit length.
  for (const std::string& s : std::vector<std::string>{"", "f", "fo", "foo", "foob", "fooba", "foobar", std::string("\0\xff\xfe", 3)}) {
    EXPECT_EQ(base64url_decode(base64url_encode(s)).value(), s);
  }
  EXPECT_FALSE(base64url_decode("ab$d").has_value());
  EXPECT_FALSE(base64url_decode("a").has_value());
}

TEST(Jwt, SignsAndVerifies) {
  nlohmann::json claims{{"sub", "u1"}, {"role", "authenticated"}, {"exp", 2000}};
  std::string token = jwt_sign_hs256(claims, "secret");
  JwtCheck ok = jwt_verify_hs256(token, "secret", 1000);
  ASSERT_EQ(ok.problem, JwtProblem::none);
  EXPECT_EQ(ok.claims["sub"], "u1");
  // exp is 2000, so a check at exactly 2000 already counts as expired.
  EXPECT_EQ(jwt_verify_hs256(token, "secret", 2000).problem, JwtProblem::expired);
  EXPECT_EQ(jwt_verify_hs256(token, "other", 1000).problem, JwtProblem::bad_signature);
}

TEST(Jwt, RefusesTamperingAndOtherAlgorithms) {
  std::string token = jwt_sign_hs256({{"sub", "u1"}, {"role", "authenticated"}, {"exp", 2000}}, "secret");
  auto dot1 = token.find('.');
  auto dot2 = token.rfind('.');
  std::string forged_payload = base64url_encode(R"({"sub":"admin","role":"service_role","exp":2000})");
  EXPECT_EQ(jwt_verify_hs256(token.substr(0, dot1 + 1) + forged_payload + token.substr(dot2), "secret", 1000).problem,
            JwtProblem::bad_signature);
  // The header names alg none and the signature part is left empty; this is refused as malformed
  // before any signature is compared.
  std::string none_header = base64url_encode(R"({"alg":"none","typ":"JWT"})");
  EXPECT_EQ(jwt_verify_hs256(none_header + token.substr(dot1, dot2 - dot1) + ".", "secret", 1000).problem,
            JwtProblem::malformed);
  for (std::string bad : {"", "a.b", "a.b.c.d", "...", "not-a-token"}) {
    EXPECT_EQ(jwt_verify_hs256(bad, "secret", 1000).problem, JwtProblem::malformed) << bad;
  }
  // A token without exp is reported as expired rather than accepted indefinitely.
  std::string no_exp = jwt_sign_hs256({{"sub", "u1"}}, "secret");
  EXPECT_EQ(jwt_verify_hs256(no_exp, "secret", 1000).problem, JwtProblem::expired);
}
