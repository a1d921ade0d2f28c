/*
 * Parses image preview options from a JSON object, a query string or the canonical text kept in a
 * signed token, and renders previews of stored files with libvips. All three parsers use the same
 * ranges (width and height 1 to 2500, quality 20 to 100) and reject bad values with a 400
 * ApiError. canonical() writes the form that transform_from_canonical reads back. transform_image
 * detects the file's loader, refuses non-raster formats, shrinks or crops with vips_thumbnail and
 * encodes the result into memory. start_image_library must run before the first transform.
 */
#include "storage/image_transform.hpp"

#include <vips/vips.h>

#include <cctype>
#include <iostream>
#include <memory>

#include "core/api_error.hpp"

namespace plova::storage {

namespace {
// Used for a side the caller left unset, so vips_thumbnail scales by the other side alone. When
// both sides are unset the image keeps its size, because the thumbnails here never enlarge.
constexpr int kUnbounded = 10000000;  // "no limit on this side" for vips_thumbnail

ApiError bad_transform(const std::string& what) {
  return ApiError(400, {{"statusCode", "400"}, {"error", "InvalidRequest"}, {"message", what}});
}

// Range check shared by both parsers, with the field named in the message: width 3000 gives "width
// must be between 1 and 2500".
int bounded(long long value, int low, int high, const char* name) {
  if (value < low || value > high) {
    throw bad_transform(std::string(name) + " must be between " + std::to_string(low) + " and " + std::to_string(high));
  }
  return int(value);
}

// The whole text must be consumed, so "12px" stops after 2 of 4 characters and is refused. Text
// too large for a long long makes std::stoll throw, and that becomes the same refusal.
int number(const std::string& text, int low, int high, const char* name) {
  std::size_t used = 0;
  long long value = 0;
  try {
    value = std::stoll(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used != text.size() || text.empty()) throw bad_transform(std::string(name) + " must be a whole number");
  return bounded(value, low, high, name);
}

void set_resize(TransformOptions& o, const std::string& mode) {
  if (mode != "cover" && mode != "contain" && mode != "fill") throw bad_transform("resize must be cover, contain or fill");
  o.resize = mode;
}

std::string lowered(const char* text) {
  std::string out(text);
  for (auto& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

struct VipsUnref {
  void operator()(VipsImage* image) const { g_object_unref(image); }
};
using Image = std::unique_ptr<VipsImage, VipsUnref>;

// Only the raster formats photos come in; vector and document loaders are never offered client bytes.
bool allowed_loader(const char* loader) {
  // Matching is by substring of the lowercased loader name, so a name such as jpegload passes. A
  // null loader means libvips found no reader for the file.
  if (!loader) return false;
  std::string name = lowered(loader);
  for (const char* ok : {"jpeg", "png", "webp", "gif", "heif"}) {
    if (name.find(ok) != std::string::npos) return true;
  }
  return false;
}
}  // namespace

// Quality and resize are always listed, width and height only when set, so default options give
// "quality=80&resize=cover". The result parses back through transform_from_canonical.
std::string TransformOptions::canonical() const {
  std::string out;
  auto add = [&](const std::string& part) { out += (out.empty() ? "" : "&") + part; };
  if (width > 0) add("width=" + std::to_string(width));
  if (height > 0) add("height=" + std::to_string(height));
  add("quality=" + std::to_string(quality));
  add("resize=" + resize);
  return out;
}

TransformOptions transform_from_json(const nlohmann::json& t) {
  TransformOptions o;
  if (!t.is_object()) return o;
  // Accepts integer or floating values and cuts off the fraction before the range check, so 99.9
  // for quality becomes 99. Absent or null keys keep the default.
  auto whole = [&](const char* key, int low, int high, int& into) {
    if (!t.contains(key) || t[key].is_null()) return;
    if (!t[key].is_number_integer() && !t[key].is_number_float()) throw bad_transform(std::string(key) + " must be a number");
    into = bounded(static_cast<long long>(t[key].get<double>()), low, high, key);
  };
  whole("width", 1, 2500, o.width);
  whole("height", 1, 2500, o.height);
  whole("quality", 20, 100, o.quality);
  // A resize value that is not a string is ignored rather than refused.
  if (t.contains("resize") && t["resize"].is_string()) set_resize(o, t["resize"].get<std::string>());
  return o;
}

TransformOptions transform_from_query(const QueryParams& query) {
  TransformOptions o;
  if (auto v = query_value(query, "width")) o.width = number(*v, 1, 2500, "width");
  if (auto v = query_value(query, "height")) o.height = number(*v, 1, 2500, "height");
  if (auto v = query_value(query, "quality")) o.quality = number(*v, 20, 100, "quality");
  if (auto v = query_value(query, "resize")) set_resize(o, *v);
  return o;
}

// The canonical text is read as a query string; text that parse_query cannot read answers 400.
TransformOptions transform_from_canonical(std::string_view text) {
  auto query = parse_query(text);
  if (!query) throw bad_transform("malformed transformation");
  return transform_from_query(*query);
}

void start_image_library(const char* program) {
  if (vips_init(program) != 0) throw std::runtime_error("cannot start libvips");
  // Each libvips operation is limited to one worker thread.
  vips_concurrency_set(1);
}

std::optional<TransformedImage> transform_image(const std::string& file, const TransformOptions& o) {
  // libvips picks the loader by inspecting the file. Its error buffer is cleared on refusal so the
  // message does not carry over into later log lines.
  const char* loader = vips_foreign_find_load(file.c_str());
  if (!allowed_loader(loader)) {
    vips_error_clear();
    return std::nullopt;
  }
  std::string kind = lowered(loader);
  int width = o.width > 0 ? o.width : kUnbounded;
  int height = o.height > 0 ? o.height : kUnbounded;
  if (o.width <= 0 && o.height <= 0) width = height = kUnbounded;
  VipsImage* raw = nullptr;
  int failed = 0;
  // The resize mode only matters when both sides are set. fill stretches to exactly width x
  // height. cover shrinks until the box is covered and crops the centre. contain, and any request
  // with one side set, shrinks to fit without enlarging.
  bool both = o.width > 0 && o.height > 0;
  if (both && o.resize == "fill") {
    failed = vips_thumbnail(file.c_str(), &raw, width, "height", height, "size", VIPS_SIZE_FORCE, nullptr);
  } else if (both && o.resize == "cover") {
    failed = vips_thumbnail(file.c_str(), &raw, width, "height", height, "size", VIPS_SIZE_DOWN, "crop",
                            VIPS_INTERESTING_CENTRE, nullptr);
  } else {
    failed = vips_thumbnail(file.c_str(), &raw, width, "height", height, "size", VIPS_SIZE_DOWN, nullptr);
  }
  if (failed || !raw) {
    std::cerr << "image transform failed: " << vips_error_buffer() << std::endl;
    vips_error_clear();
    return std::nullopt;
  }
  Image image(raw);
  TransformedImage out;
  // PNG and WebP inputs keep their format; every other allowed input, GIF and HEIF included, is
  // written as JPEG.
  const char* suffix = ".jpg";
  if (kind.find("png") != std::string::npos) {
    suffix = ".png";
    out.content_type = "image/png";
  } else if (kind.find("webp") != std::string::npos) {
    suffix = ".webp";
    out.content_type = "image/webp";
  } else {
    out.content_type = "image/jpeg";
    // JPEG has no alpha channel, so transparent pixels are flattened onto white first. The reset
    // drops the unflattened image.
    if (vips_image_hasalpha(image.get())) {
      VipsImage* flat = nullptr;
      VipsArrayDouble* white = vips_array_double_newv(3, 255.0, 255.0, 255.0);
      int bad = vips_flatten(image.get(), &flat, "background", white, nullptr);
      vips_area_unref(VIPS_AREA(white));
      if (bad) {
        vips_error_clear();
        return std::nullopt;
      }
      image.reset(flat);
    }
  }
  void* buffer = nullptr;
  size_t length = 0;
  // Quality goes only to the lossy encoders; the PNG encoder gets no Q option.
  int bad = std::string(suffix) == ".png"
                ? vips_image_write_to_buffer(image.get(), suffix, &buffer, &length, nullptr)
                : vips_image_write_to_buffer(image.get(), suffix, &buffer, &length, "Q", o.quality, nullptr);
  if (bad || !buffer) {
    std::cerr << "image encoding failed: " << vips_error_buffer() << std::endl;
    vips_error_clear();
    return std::nullopt;
  }
  // The encoder's buffer belongs to the caller, so it is copied out and then released with g_free.
  out.bytes.assign(static_cast<const char*>(buffer), length);
  g_free(buffer);
  return out;
}

}  // namespace plova::storage
