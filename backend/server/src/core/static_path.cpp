/*
 * Turns the part of a request path after "/app/" into a file name relative to the served folder,
 * one '/'-separated segment at a time, refusing any segment that could step outside it.
 * content_type_for picks the Content-Type from the file's extension.
 */
#include "core/static_path.hpp"

#include <array>
#include <utility>

namespace plova {

std::optional<std::string> safe_relative_path(std::string_view relative) {
  if (relative.empty()) return std::string("index.html");
  if (relative.size() > 1024) return std::nullopt;
  std::string out;
  std::size_t start = 0;
  while (start <= relative.size()) {
    auto slash = relative.find('/', start);
    std::string_view segment =
        relative.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    bool last = slash == std::string_view::npos;
    // An empty segment is accepted only at the end and after at least one real segment. So "docs/"
    // becomes "docs/index.html", while "a//b" and a path starting with "/" give nullopt.
    if (segment.empty()) {
      if (last && !out.empty()) {  // "dir/" names the folder's index
        out += "/index.html";
        return out;
      }
      return std::nullopt;
    }
    if (segment.front() == '.') return std::nullopt;  // "..", "." and hidden files
    for (char c : segment) {
      if (static_cast<unsigned char>(c) < 0x20 || c == '\\' || c == 0x7f || c == ':') return std::nullopt;
    }
    if (!out.empty()) out += '/';
    out += segment;
    if (last) break;
    start = slash + 1;
  }
  return out;
}

std::string content_type_for(std::string_view file_name) {
  static const std::array<std::pair<std::string_view, std::string_view>, 20> types{{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".map", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".ttf", "font/ttf"},
      {".mp3", "audio/mpeg"},
      {".wav", "audio/wav"},
      {".txt", "text/plain; charset=utf-8"},
      {".wasm", "application/wasm"},
  }};
  // The extension runs from the last dot and is matched case-sensitively. So "lib.tar.gz" looks up
  // ".gz" and "APP.JS" looks up ".JS", and both fall back to application/octet-stream.
  auto dot = file_name.rfind('.');
  if (dot != std::string_view::npos) {
    auto ext = file_name.substr(dot);
    for (const auto& [e, t] : types) {
      if (e == ext) return std::string(t);
    }
  }
  return "application/octet-stream";
}

}  // namespace plova
