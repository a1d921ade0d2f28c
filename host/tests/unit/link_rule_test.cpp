/*
 * Tests may_open_link. It allows lowercase https URLs of 8 to 4000 bytes with no whitespace,
 * control characters or broken UTF-8, plus exactly two settings page URIs matched
 * case-sensitively. Everything else is refused.
 */
#include <gtest/gtest.h>

#include "core/link_rule.hpp"

namespace plova {
namespace {

std::string https_of_length(size_t n) {
  std::string url = "https://";
  // resize pads with 'a' up to n bytes in total, so the prefix counts toward the length; n below 8
  // would cut the prefix.
  url.resize(n, 'a');
  return url;
}

TEST(LinkRule, OpensPlainHttpsAddresses) {
  EXPECT_TRUE(may_open_link("https://plova.app/download"));
  EXPECT_TRUE(may_open_link("https://"));  // exactly 8 bytes
  EXPECT_TRUE(may_open_link(https_of_length(4000)));
  // Non-ASCII letters are allowed when their UTF-8 is valid.
  EXPECT_TRUE(may_open_link("https://example.com/caf\xC3\xA9?q=\xE2\x9C\x93"));  // non-ASCII letters
}

TEST(LinkRule, RefusesEverythingElse) {
  // Refused: other schemes, an uppercase scheme, 4001 bytes, ASCII whitespace and control bytes
  // including DEL, C1 controls, and Unicode spaces and separators such as U+00A0, U+2028 and
  // U+3000. A cut sequence and an embedded NUL are refused too.
  const std::string refused[] = {
      "http://plova.app/",
      "HTTPS://plova.app/",
      "https:/",
      "",
      https_of_length(4001),
      "https://plova.app/a b",
      "https://plova.app/a\tb",
      "https://plova.app/\n",
      "https://plova.app/\x7F",
      "https://plova.app/\xC2\x85",          // U+0085
      "https://plova.app/\xC2\xA0",          // U+00A0
      "https://plova.app/\xC2\x9F",          // U+009F control
      "https://plova.app/\xE1\x9A\x80",      // U+1680
      "https://plova.app/\xE2\x80\x80",      // U+2000
      "https://plova.app/\xE2\x80\x8A",      // U+200A
      "https://plova.app/\xE2\x80\xA8",      // U+2028
      "https://plova.app/\xE2\x80\xAF",      // U+202F
      "https://plova.app/\xE2\x81\x9F",      // U+205F
      "https://plova.app/\xE3\x80\x80",      // U+3000
      "https://plova.app/\xC3",              // cut UTF-8 sequence
      std::string("https://plova.app/\0x", 20),
      "javascript:alert(1)",
      "file:///etc/passwd",
      "ms-settings:privacy-microphonex",
      "ms-settings:privacy-camera",
  };
  for (const auto& url : refused) EXPECT_FALSE(may_open_link(url)) << url;
}

TEST(LinkRule, OpensExactlyTheTwoMicrophoneSettingsPages) {
  EXPECT_TRUE(may_open_link("ms-settings:privacy-microphone"));
  EXPECT_TRUE(may_open_link("x-apple.systempreferences:com.apple.preference.security?Privacy_Microphone"));
  EXPECT_FALSE(may_open_link("MS-SETTINGS:privacy-microphone"));
  EXPECT_FALSE(may_open_link(" ms-settings:privacy-microphone"));
}

}  // namespace
}  // namespace plova
