/*
 * Tests signed object tokens, which bind an object path and a canonical transform string to an
 * expiry under a secret. Also tests the Content-Disposition builder for downloads, and the parsing
 * of image transform options from JSON and from their canonical text.
 */
#include <gtest/gtest.h>

#include "storage/image_transform.hpp"
#include "storage/signed_url.hpp"

using namespace plova::storage;

TEST(StorageSignedUrl, ATokenOpensOnlyItsOwnObjectUntilItExpires) {
  // Signed at time 1000 for 60 seconds, so checking at 1059 succeeds and at 1061 reports expired.
  std::string token = sign_object_token({"chat-files/c/u/f.jpg", "width=1080&quality=75&resize=contain"}, 60, "secret", 1000);
  auto ok = verify_object_token(token, "chat-files/c/u/f.jpg", "secret", 1059);
  EXPECT_EQ(ok.problem, TokenProblem::none);
  EXPECT_EQ(ok.claims.transformations, "width=1080&quality=75&resize=contain");
  // Each failure has its own TokenProblem: another path is wrong_object, while another secret or
  // non-token text is invalid.
  EXPECT_EQ(verify_object_token(token, "chat-files/c/u/other.jpg", "secret", 1001).problem, TokenProblem::wrong_object);
  EXPECT_EQ(verify_object_token(token, "chat-files/c/u/f.jpg", "secret", 1061).problem, TokenProblem::expired);
  EXPECT_EQ(verify_object_token(token, "chat-files/c/u/f.jpg", "other-secret", 1001).problem, TokenProblem::invalid);
  EXPECT_EQ(verify_object_token("garbage", "chat-files/c/u/f.jpg", "secret", 1001).problem, TokenProblem::invalid);
}

TEST(StorageSignedUrl, DownloadNamesNeverBreakTheHeader) {
  EXPECT_EQ(attachment_disposition("report.pdf"), "attachment; filename=\"report.pdf\"; filename*=UTF-8''report.pdf");
  // Quote, backslash, CR and LF each become "_" in the plain filename, so the value stays one
  // header line; non-ASCII names are percent-encoded as UTF-8 in filename*.
  std::string tricky = attachment_disposition("a\"b\\c\r\nSet-Cookie: x;.txt");
  EXPECT_EQ(tricky.find('\r'), std::string::npos);
  EXPECT_EQ(tricky.find('\n'), std::string::npos);
  EXPECT_NE(tricky.find("filename=\"a_b_c__Set-Cookie: x;.txt\""), std::string::npos);
  EXPECT_NE(attachment_disposition("naïve.txt").find("filename*=UTF-8''na%C3%AFve.txt"), std::string::npos);
}

TEST(StorageTransformOptions, CanonicalFormRoundTripsAndBoundsAreChecked) {
  auto options = transform_from_json({{"width", 1080}, {"quality", 75}, {"resize", "contain"}});
  // canonical() lists only the options that were set, joined with "&"; unset ones read back as 0.
  EXPECT_EQ(options.canonical(), "width=1080&quality=75&resize=contain");
  auto again = transform_from_canonical(options.canonical());
  EXPECT_EQ(again.width, 1080);
  EXPECT_EQ(again.height, 0);
  EXPECT_EQ(again.resize, "contain");
  EXPECT_FALSE(transform_from_json(nlohmann::json::object()).any());
  // Width 0, width 99999, quality 5, an unknown resize mode and a non-number height all throw.
  for (const auto& bad : {nlohmann::json{{"width", 0}}, nlohmann::json{{"width", 99999}}, nlohmann::json{{"quality", 5}},
                          nlohmann::json{{"resize", "stretch"}}, nlohmann::json{{"height", "tall"}}}) {
    EXPECT_ANY_THROW(transform_from_json(bad)) << bad.dump();
  }
}
