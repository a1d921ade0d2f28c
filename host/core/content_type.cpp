/*
 * Maps a file path to a content type by the lowercased extension of its last path segment. It
 * falls back to a generic binary type when no extension matches.
 */
#include "core/content_type.hpp"

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>

namespace plova {

std::string_view content_type_for_path(std::string_view path) {
  static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
      {"html", "text/html"},        {"js", "text/javascript"},  {"mjs", "text/javascript"},
      {"css", "text/css"},          {"json", "application/json"}, {"webmanifest", "application/manifest+json"},
      {"svg", "image/svg+xml"},     {"png", "image/png"},       {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},       {"gif", "image/gif"},       {"webp", "image/webp"},
      {"ico", "image/x-icon"},      {"woff2", "font/woff2"},    {"woff", "font/woff"},
      {"txt", "text/plain"},        {"mp3", "audio/mpeg"},      {"wav", "audio/wav"},
      {"wasm", "application/wasm"}, {"map", "application/json"},
  };
  auto slash = path.rfind('/');
  // Only the part after the last slash is searched, so a dot in a directory name such as
  // "/v1.2/readme" yields no extension.
  auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  auto dot = name.rfind('.');
  if (dot != std::string_view::npos) {
    std::string ext(name.substr(dot + 1));
    // Lowercasing lets "/App.JS" match "js". Only the text after the last dot counts, so
    // "x.tar.gz" looks up "gz" and falls through.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const auto& [known, type] : kTypes) {
      if (ext == known) return type;
    }
  }
  return "application/octet-stream";
}

}  // namespace plova
