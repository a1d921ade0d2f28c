/*
 * Tests storage object names. valid_object_name accepts UTF-8 segments, dot-prefixed ones
 * included. It refuses empty, absolute, "." or ".." and empty segments, backslash paths, newlines,
 * bad UTF-8 and a 1025-byte name. split_object_path checks bucket and name separately, and
 * normalize_prefix adds a trailing "/".
 */
#include <gtest/gtest.h>

#include "storage/object_path.hpp"

using namespace plova::storage;

TEST(StorageObjectPath, AcceptsTheProductsPathShapes) {
  for (const char* ok : {"a", "u1/avatar.png", "conv-1/user-2/3f9e.jpg", "dir/sub dir/ünïcode 👊🏽.txt", "setup-1.2.3.exe", "..a/b..", "a/.hidden"}) {
    EXPECT_TRUE(valid_object_name(ok)) << ok;
  }
}

TEST(StorageObjectPath, RefusesNamesThatCouldEscapeOrConfuse) {
  const std::string nul("a\0b", 3);
  for (const std::string& bad : {std::string(""), std::string("/etc/passwd"), std::string("../x"), std::string("a/../../x"),
                                 std::string("a/./b"), std::string("a//b"), std::string("a/"), std::string(".."),
                                 std::string("."), nul, std::string("a\\..\\b"), std::string("line\nbreak"),
                                 std::string("\xff\xfe"), std::string("\xc3"), std::string(1025, 'x')}) {
    EXPECT_FALSE(valid_object_name(bad)) << bad;
  }
}

TEST(StorageObjectPath, SplitsBucketAndNameAndChecksBoth) {
  auto ref = split_object_path("chat-files/c/u/f.pdf");
  ASSERT_TRUE(ref);
  EXPECT_EQ(ref->bucket, "chat-files");
  EXPECT_EQ(ref->name, "c/u/f.pdf");
  // Each input fails on the bucket or the name: no name after the bucket, "Chat" and ".x" as
  // buckets, or ".." segments.
  for (const char* bad : {"chat-files", "chat-files/", "Chat/x", "../x/y", "bucket/../../etc", ".x/y", "b/a/../c"}) {
    EXPECT_FALSE(split_object_path(bad)) << bad;
  }
}

TEST(StorageObjectPath, PrefixesForListing) {
  // An empty prefix stays empty rather than becoming "/"; one already ending in "/" is kept as is.
  EXPECT_EQ(normalize_prefix(""), "");
  EXPECT_EQ(normalize_prefix("a"), "a/");
  EXPECT_EQ(normalize_prefix("a/b/"), "a/b/");
  EXPECT_FALSE(normalize_prefix("../a"));
  EXPECT_FALSE(normalize_prefix("a//"));
}
