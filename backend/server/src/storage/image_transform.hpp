#pragma once
// Image previews: width, height, quality and resize mode (cover: fill the box and crop, contain:
// fit inside the box, fill: stretch to the box), done with libvips. Output keeps PNG and WebP as
// they are and writes everything else as JPEG.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "core/query_string.hpp"

namespace plova::storage {

struct TransformOptions {
  int width = 0;   // 0 = follow the other side
  int height = 0;
  int quality = 80;
  std::string resize = "cover";
  bool any() const { return width > 0 || height > 0; }
  // The canonical query form kept inside signed tokens, e.g. "width=1080&quality=75&resize=contain".
  std::string canonical() const;
};

// From a signed-link request body's `transform` object or a query string; throws ApiError (400) on
// values out of range.
TransformOptions transform_from_json(const nlohmann::json& transform);
TransformOptions transform_from_query(const QueryParams& query);
TransformOptions transform_from_canonical(std::string_view text);

struct TransformedImage {
  std::string bytes;
  std::string content_type;
};

// nullopt when the bytes are not an image libvips can read.
std::optional<TransformedImage> transform_image(const std::string& file, const TransformOptions& options);

// Must be called once before the first transform (starts libvips).
void start_image_library(const char* program);

}  // namespace plova::storage
