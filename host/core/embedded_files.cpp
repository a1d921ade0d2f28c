/*
 * Maps a request path to an embedded path and finds the matching file by a linear scan. It then
 * Brotli-decodes the file into a string of exactly its recorded size.
 */
#include "core/embedded_files.hpp"

#include <brotli/decode.h>

#include "core/host_error.hpp"

namespace plova {

std::optional<std::string> embedded_path_for_request(std::string_view request_path) {
  if (request_path.empty() || request_path == "/") return std::string("/index.html");
  std::string path(request_path);
  // A path without a leading slash, such as "app.js", becomes "/app.js" before the climb checks
  // run.
  if (path.front() != '/') path.insert(path.begin(), '/');
  if (path.find("/../") != std::string::npos || path.ends_with("/..") || path.find('\\') != std::string::npos)
    return std::nullopt;
  return path;
}

const EmbeddedFile* find_embedded_file(std::span<const EmbeddedFile> files, std::string_view path) {
  for (const auto& file : files) {
    if (file.path == path) return &file;
  }
  return nullptr;
}

std::string decompress_embedded_file(const EmbeddedFile& file) {
  // The output buffer is sized to the recorded size, and any decode error or size shortfall
  // throws.
  std::string out(file.size, '\0');
  size_t decoded = out.size();
  auto result = BrotliDecoderDecompress(file.compressed_size, file.compressed, &decoded,
                                        reinterpret_cast<uint8_t*>(out.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != file.size)
    throw HostError("An embedded file of plova is damaged.");
  return out;
}

}  // namespace plova
