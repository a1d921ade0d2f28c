/*
 * Tests a multipart/form-data scanner that works on a file on disk. scan_multipart_file records
 * each part's name, filename, content type, byte offset and size without copying the part.
 * read_range and copy_range fetch those bytes afterwards, and multipart_boundary reads the
 * boundary from a Content-Type header.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "storage/multipart_file.hpp"

using namespace plova::storage;

namespace {
// Names are built from the process id and a counter, so files from one run or parallel runs do not
// collide; callers remove them.
std::string write_temp(const std::string& content) {
  static int n = 0;
  auto path = std::filesystem::temp_directory_path() / ("plova-multipart-" + std::to_string(::getpid()) + "-" + std::to_string(++n));
  std::ofstream(path, std::ios::binary) << content;
  return path.string();
}
}  // namespace

TEST(StorageMultipart, FindsFieldsAndTheFileAsByteRanges) {
  // The payload holds CRLFs, a "--" line with another name and a NUL, so only the exact
  // "\r\n--XyZ" may end the part; the explicit length keeps the NUL.
  std::string payload = std::string("line1\r\n--not-the-boundary\r\n\0binary", 35);
  std::string body = "--XyZ\r\nContent-Disposition: form-data; name=\"cacheControl\"\r\n\r\n3600\r\n"
                     "--XyZ\r\nContent-Disposition: form-data; name=\"\"; filename=\"we \\\"ird\\\".bin\"\r\n"
                     "Content-Type: application/pdf\r\n\r\n" + payload + "\r\n--XyZ--\r\n";
  auto file = write_temp(body);
  auto parts = scan_multipart_file(file, "XyZ");
  ASSERT_TRUE(parts);
  ASSERT_EQ(parts->size(), 2u);
  EXPECT_EQ((*parts)[0].name, "cacheControl");
  EXPECT_FALSE((*parts)[0].filename);
  EXPECT_EQ(read_range(file, (*parts)[0].offset, (*parts)[0].size), "3600");
  EXPECT_EQ((*parts)[1].name, "");
  EXPECT_EQ((*parts)[1].filename, "we \"ird\".bin");
  EXPECT_EQ((*parts)[1].content_type, "application/pdf");
  EXPECT_EQ(read_range(file, (*parts)[1].offset, (*parts)[1].size), payload);

  auto copy = write_temp("");
  ASSERT_TRUE(copy_range(file, (*parts)[1].offset, (*parts)[1].size, copy));
  // Asking for more bytes than the copy holds returns just its bytes.
  EXPECT_EQ(read_range(copy, 0, 1000), payload);
  std::filesystem::remove(file);
  std::filesystem::remove(copy);
}

TEST(StorageMultipart, HandlesDelimitersAcrossReadChunks) {
  // A body larger than the scanner's 1 MiB window, with the delimiter straddling the boundary.
  std::string head = "--b\r\nContent-Disposition: form-data; name=\"\"; filename=\"x\"\r\n\r\n";
  // head plus payload ends 3 bytes before 1 MiB, so the 5-byte "\r\n--b" delimiter straddles the
  // read window's edge.
  std::string payload((1 << 20) - head.size() - 3, 'q');
  auto file = write_temp(head + payload + "\r\n--b--\r\n");
  auto parts = scan_multipart_file(file, "b");
  ASSERT_TRUE(parts);
  ASSERT_EQ(parts->size(), 1u);
  EXPECT_EQ((*parts)[0].size, payload.size());
  std::filesystem::remove(file);
}

TEST(StorageMultipart, RefusesMalformedBodies) {
  // Empty text, no delimiters, a part never closed, and headers without a blank line all fail.
  for (const std::string& bad : {std::string(""), std::string("no delimiters at all"),
                                 std::string("--b\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nunterminated"),
                                 std::string("--b\r\nheaders without end")}) {
    auto file = write_temp(bad);
    EXPECT_FALSE(scan_multipart_file(file, "b")) << bad;
    std::filesystem::remove(file);
  }
}

TEST(StorageMultipart, ReadsTheBoundaryParameter) {
  EXPECT_EQ(multipart_boundary("multipart/form-data; boundary=----formdata-undici-0123"), "----formdata-undici-0123");
  // The media type matches case-insensitively, and the boundary is found after other parameters
  // and unquoted.
  EXPECT_EQ(multipart_boundary("Multipart/Form-Data; charset=utf-8; boundary=\"quoted b\""), "quoted b");
  EXPECT_FALSE(multipart_boundary("application/json"));
  EXPECT_FALSE(multipart_boundary("multipart/form-data"));
}
