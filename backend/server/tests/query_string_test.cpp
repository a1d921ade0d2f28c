/*
 * Tests query-string handling. parse_query percent-decodes keys and values and reads "+" as a
 * space. It keeps duplicate keys in order and yields nothing on any broken escape. split_target
 * decodes the path, where "+" stays literal.
 */
#include <gtest/gtest.h>

#include "core/query_string.hpp"

using namespace plova;

TEST(QueryString, DecodesPairsInOrder) {
  auto q = parse_query("select=id%2Cname&title=eq.a+b&title=eq.%2B&empty=&flag");
  ASSERT_TRUE(q);
  ASSERT_EQ(q->size(), 5u);
  EXPECT_EQ((*q)[0], (std::pair<std::string, std::string>{"select", "id,name"}));
  EXPECT_EQ((*q)[1].second, "eq.a b");
  EXPECT_EQ((*q)[2].second, "eq.+");
  EXPECT_EQ((*q)[3].second, "");
  EXPECT_EQ((*q)[4].first, "flag");
  // query_value returns the first of duplicate keys, which is the "title" at index 1.
  EXPECT_EQ(query_value(*q, "title").value(), "eq.a b");
  EXPECT_FALSE(query_value(*q, "nope"));
}

TEST(QueryString, RefusesBrokenEscapes) {
  for (const char* bad : {"a=%", "a=%4", "a=%zz", "%g1=b"}) EXPECT_FALSE(parse_query(bad)) << bad;
  auto t = split_target("/rest/v1/my%20table?x=1");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->path, "/rest/v1/my table");
  EXPECT_EQ(t->query, "x=1");
  EXPECT_EQ(split_target("/a+b")->path, "/a+b");
}
