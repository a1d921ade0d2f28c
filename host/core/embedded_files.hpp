#pragma once
// The web client's files as they are linked into the program: Brotli-compressed at build time
// and decompressed on each request, so nothing is ever unpacked to disk.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace plova {

struct EmbeddedFile {
  std::string_view path;  // "/index.html", "/assets/index-1a2b3c4d.js", ...
  const unsigned char* compressed;
  std::size_t compressed_size;
  std::size_t size;  // decompressed size
};

// The request path of a "plova://app/..." address mapped to an embedded path: the empty path
// and "/" mean the page itself. Paths that try to climb out with ".." map to nothing.
std::optional<std::string> embedded_path_for_request(std::string_view request_path);

const EmbeddedFile* find_embedded_file(std::span<const EmbeddedFile> files, std::string_view path);

// Throws HostError when the stored bytes do not decompress to the recorded size.
std::string decompress_embedded_file(const EmbeddedFile& file);

// The table generated at build time from the web root.
std::span<const EmbeddedFile> embedded_web_files();

}  // namespace plova
