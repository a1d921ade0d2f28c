/*
 * Tests the web files compiled into the host. embedded_web_files lists them, find_embedded_file
 * looks one up by exact path, and decompress_embedded_file restores its bytes or throws on damage.
 * embedded_path_for_request turns a request path into a lookup path, and content_type_for_path
 * picks a MIME type from the extension.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "core/content_type.hpp"
#include "core/embedded_files.hpp"
#include "core/host_error.hpp"

namespace plova {
namespace {

// Reads in binary mode so the comparison is byte for byte; PLOVA_FIXTURE_WEB_ROOT must be defined
// by the build.
std::string read_fixture(const std::string& path) {
  std::ifstream in(std::string(PLOVA_FIXTURE_WEB_ROOT) + path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(EmbeddedFiles, EveryFixtureFileComesBackByteForByte) {
  const auto files = embedded_web_files();
  // The fixture set has three files, including an empty one that must decompress to empty text.
  ASSERT_EQ(files.size(), 3u);
  for (const char* path : {"/index.html", "/assets/app-0a1b2c3d.js", "/empty.txt"}) {
    const auto* file = find_embedded_file(files, path);
    ASSERT_NE(file, nullptr) << path;
    EXPECT_EQ(decompress_embedded_file(*file), read_fixture(path)) << path;
  }
  const auto* script = find_embedded_file(files, "/assets/app-0a1b2c3d.js");
  // The script must be stored at under half its size.
  EXPECT_LT(script->compressed_size, script->size / 2) << "stored compressed";
}

TEST(EmbeddedFiles, UnknownPathsFindNothing) {
  const auto files = embedded_web_files();
  EXPECT_EQ(find_embedded_file(files, "/missing.js"), nullptr);
  EXPECT_EQ(find_embedded_file(files, "/assets"), nullptr);
  // Lookup needs a leading slash and a file path; a directory prefix matches nothing.
  EXPECT_EQ(find_embedded_file(files, "index.html"), nullptr);
}

TEST(EmbeddedFiles, DamagedBytesAreReportedNotServed) {
  const unsigned char junk[] = {0xFF, 0x00, 0x12, 0x34};
  // Four junk bytes that claim to expand to 100 must throw rather than return partial text.
  EXPECT_THROW(decompress_embedded_file({"/x.js", junk, sizeof junk, 100}), HostError);
}

TEST(EmbeddedFiles, RequestPathsMapToEmbeddedPaths) {
  // An empty path or the root serves index.html, a missing leading slash is added, and any ".."
  // segment is refused.
  EXPECT_EQ(embedded_path_for_request(""), "/index.html");
  EXPECT_EQ(embedded_path_for_request("/"), "/index.html");
  EXPECT_EQ(embedded_path_for_request("/assets/a.js"), "/assets/a.js");
  EXPECT_EQ(embedded_path_for_request("fonts/x.woff2"), "/fonts/x.woff2");
  EXPECT_EQ(embedded_path_for_request("/../etc/passwd"), std::nullopt);
  EXPECT_EQ(embedded_path_for_request("/assets/.."), std::nullopt);
}

TEST(ContentType, ByExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"/index.html", "text/html"},
      {"/assets/index-1a2b3c4d.js", "text/javascript"},
      {"/realtime-heartbeat.js", "text/javascript"},
      {"/fonts/InstrumentSerif-Regular.woff2", "font/woff2"},
      {"/fonts/INSTRUMENT_SERIF_LICENSE.txt", "text/plain"},
      {"/assets/index.CSS", "text/css"},
      {"/icon.svg", "image/svg+xml"},
      {"/icon.png", "image/png"},
      {"/manifest.webmanifest", "application/manifest+json"},
      {"/data.json", "application/json"},
      {"/noextension", "application/octet-stream"},
      {"/dir.js/file", "application/octet-stream"},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(content_type_for_path(path), type) << path;
}

}  // namespace
}  // namespace plova
