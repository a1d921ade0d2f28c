/*
 * Tests read_latest_manifest, which parses manifest text into a build number plus optional sha256
 * and file members. It also tests the two member rules applied afterwards, valid_update_file_name
 * and normalized_sha256. Parsing is strict about the JSON shape and the number form, while the
 * contents of the members are judged only by the rule functions.
 */
#include <gtest/gtest.h>

#include "core/services/update_manifest.hpp"

namespace plova {
namespace {

TEST(UpdateManifest, ReadsBuildAndOptionalMembers) {
  const auto full = read_latest_manifest(R"({"build":330,"sha256":"AB","file":"x.run","notes":{"a":1}})");
  ASSERT_TRUE(full);
  EXPECT_EQ(full->build, 330u);
  EXPECT_EQ(full->sha256, "AB") << "member rules are checked later, after the build number";
  EXPECT_EQ(full->file, "x.run");

  // Surrounding whitespace is accepted, and a null sha256 reads the same as an absent one.
  const auto bare = read_latest_manifest(R"( {"build":0,"sha256":null} )");
  ASSERT_TRUE(bare);
  EXPECT_FALSE(bare->sha256);
  EXPECT_FALSE(bare->file);

  const auto largest = read_latest_manifest(R"({"build":18446744073709551615})");
  ASSERT_TRUE(largest);
  EXPECT_EQ(largest->build, UINT64_MAX);
}

TEST(UpdateManifest, RefusesAnythingNotStrictlyAManifest) {
  // Each text is refused as a whole: a build written as a float or in exponent form, even with a
  // whole value, a duplicated member and text after the object all fail.
  for (const char* text : {
           "",
           "null",
           "[330]",
           R"({"sha256":"a","file":"b"})",                  // no build
           R"({"build":-1})",
           R"({"build":18446744073709551616})",             // 2^64
           R"({"build":330.0})",
           R"({"build":3.3e2})",
           R"({"build":"330"})",
           R"({"build":330,"file":7})",
           R"({"build":330,"sha256":["a"]})",
           R"({"build":330,"build":331})",                 // a member named twice
           R"({"build":330,"file":"a","file":"a"})",
           R"({"build":330} trailing)",
           R"({"build":330)",
       })
    EXPECT_FALSE(read_latest_manifest(text)) << text;
}

TEST(UpdateManifest, FileNameRule) {
  for (const char* good : {"Setup_1.2-x64.exe", "a", "plova-330.run", "a.b.c"})
    EXPECT_TRUE(valid_update_file_name(good)) << good;
  // Refused: empty, a leading dot, 81 characters, a space, a forward or back slash, bytes above
  // 0x7F and a colon.
  for (const std::string& bad : {std::string(""), std::string("../x.exe"), std::string(".hidden.exe"),
                                std::string(81, 'a'), std::string("a b"), std::string("a/b"), std::string("x\\y"),
                                std::string("caf\xC3\xA9"), std::string("a:b")})
    EXPECT_FALSE(valid_update_file_name(bad)) << bad;
  // 80 characters is the longest accepted name.
  EXPECT_TRUE(valid_update_file_name(std::string(80, 'a')));
}

TEST(UpdateManifest, DigestIsSixtyFourHexDigitsInEitherCase) {
  const std::string lower(64, 'a');
  EXPECT_EQ(normalized_sha256(std::string(64, 'A')), lower);
  // Upper-case hex digits come back lower-cased and everything else is unchanged.
  EXPECT_EQ(normalized_sha256("0123456789ABCDEFabcdef" + std::string(42, '0')),
            "0123456789abcdefabcdef" + std::string(42, '0'));
  EXPECT_FALSE(normalized_sha256(std::string(63, 'a')));
  EXPECT_FALSE(normalized_sha256(std::string(65, 'a')));
  EXPECT_FALSE(normalized_sha256(std::string(63, 'a') + "g"));
}

}  // namespace
}  // namespace plova
