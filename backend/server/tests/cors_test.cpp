/*
 * Checks that CorsPolicy answers only origins listed at construction, and that preflights echo a
 * requested header list only when it is plain.
 */
#include <gtest/gtest.h>

#include "core/cors.hpp"

using namespace plova;

namespace {
// Returns the first value with exactly this name, or an empty string, so a missing header and an
// empty one compare alike.
std::string find(const std::vector<std::pair<std::string, std::string>>& headers, const std::string& name) {
  for (const auto& [n, v] : headers) {
    if (n == name) return v;
  }
  return "";
}
}  // namespace

TEST(Cors, AllowsOnlyListedOrigins) {
  CorsPolicy policy({"plova://app", "https://127.0.0.1:54321"});
  EXPECT_EQ(find(policy.answer_headers("plova://app"), "Access-Control-Allow-Origin"), "plova://app");
  EXPECT_EQ(find(policy.answer_headers("https://evil.example"), "Access-Control-Allow-Origin"), "");
  EXPECT_EQ(find(policy.answer_headers(""), "Access-Control-Allow-Origin"), "");
  EXPECT_NE(find(policy.answer_headers("plova://app"), "Access-Control-Expose-Headers").find("Content-Range"), std::string::npos);
}

TEST(Cors, PreflightEchoesOnlyPlainHeaderLists) {
  CorsPolicy policy({"plova://app"});
  EXPECT_EQ(find(policy.preflight_headers("plova://app", "apikey, prefer"), "Access-Control-Allow-Headers"), "apikey, prefer");
  // A CR LF in the requested list could start a new header line, so the answer leaves out the
  // injected Set-Cookie and still names authorization.
  std::string fallback = find(policy.preflight_headers("plova://app", "x\r\nSet-Cookie: a=b"), "Access-Control-Allow-Headers");
  EXPECT_EQ(fallback.find("Set-Cookie"), std::string::npos);
  EXPECT_NE(fallback.find("authorization"), std::string::npos);
  EXPECT_EQ(find(policy.preflight_headers("null", "apikey"), "Access-Control-Allow-Origin"), "");
}
