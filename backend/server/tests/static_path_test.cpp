/*
 * Tests safe_relative_path, which maps a request path under the static root: empty or trailing "/"
 * gets index.html. It refuses paths that could leave the root or reach dot-files. content_type_for
 * picks a type from the last extension.
 */
#include <gtest/gtest.h>

#include "core/static_path.hpp"

using namespace plova;

TEST(StaticPath, MapsPlainPaths) {
  EXPECT_EQ(safe_relative_path("").value(), "index.html");
  EXPECT_EQ(safe_relative_path("assets/app.js").value(), "assets/app.js");
  EXPECT_EQ(safe_relative_path("docs/").value(), "docs/index.html");
}

TEST(StaticPath, RefusesEscapes) {
  // Covers "..", dot-files, empty segments, absolute and drive paths, backslashes and "."
  // segments.
  for (const char* bad : {"../etc/passwd", "a/../../b", "..", ".env", "a/.git/config", "a//b", "/etc/passwd",
                          "a\\..\\b", "c:/x", "a/./b"}) {
    EXPECT_FALSE(safe_relative_path(bad)) << bad;
  }
  EXPECT_FALSE(safe_relative_path(std::string("a\0b", 3)));
  // Embedded NUL bytes and 5000-byte paths are refused too.
  EXPECT_FALSE(safe_relative_path(std::string(5000, 'a')));
}

TEST(StaticPath, ContentTypes) {
  EXPECT_EQ(content_type_for("index.html"), "text/html; charset=utf-8");
  EXPECT_EQ(content_type_for("a.b.js"), "text/javascript; charset=utf-8");
  EXPECT_EQ(content_type_for("noext"), "application/octet-stream");
}
