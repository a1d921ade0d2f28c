/*
 * Checks bucket ids, object names and listing prefixes byte by byte before they are used;
 * split_object_path and normalize_prefix build on the two checks.
 */
#include "storage/object_path.hpp"

namespace plova::storage {

namespace {
bool valid_utf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t extra = 0;
    // The lead byte gives the number of continuation bytes (0 to 3). Each continuation byte must
    // match 10xxxxxx, and all of them must lie inside the string.
    if (c < 0x80) extra = 0;
    else if ((c >> 5) == 0x6) extra = 1;
    else if ((c >> 4) == 0xE) extra = 2;
    else if ((c >> 3) == 0x1E) extra = 3;
    else return false;
    if (i + extra >= s.size()) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) >> 6) != 0x2) return false;
    }
    i += extra + 1;
  }
  return true;
}
}  // namespace

bool valid_bucket_id(std::string_view id) {
  if (id.empty() || id.size() > 63 || id.front() == '.') return false;
  for (char c : id) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
    if (!ok) return false;
  }
  return true;
}

bool valid_object_name(std::string_view name) {
  if (name.empty() || name.size() > 1024 || name.front() == '/' || name.back() == '/') return false;
  for (char c : name) {
    unsigned char u = static_cast<unsigned char>(c);
    // Control bytes are refused before the UTF-8 check; bytes of 0x80 and above pass here and are
    // then judged by valid_utf8.
    if (u < 0x20 || u == 0x7F || c == '\\') return false;
  }
  if (!valid_utf8(name)) return false;
  std::size_t start = 0;
  // Splitting at every '/' gives "a//b" an empty segment and "a/../b" a ".." segment, and both are
  // refused.
  while (start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    std::string_view segment = name.substr(start, end - start);
    if (segment.empty() || segment == "." || segment == "..") return false;
    start = end + 1;
  }
  return true;
}

std::optional<ObjectRef> split_object_path(std::string_view path) {
  std::size_t slash = path.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  // The split is at the first slash: "cats/2/a.jpg" gives bucket "cats" and name "2/a.jpg".
  ObjectRef ref{std::string(path.substr(0, slash)), std::string(path.substr(slash + 1))};
  if (!valid_bucket_id(ref.bucket) || !valid_object_name(ref.name)) return std::nullopt;
  return ref;
}

std::optional<std::string> normalize_prefix(std::string_view prefix) {
  if (prefix.empty() || prefix == "/") return std::string();
  std::string p(prefix);
  // Only one trailing slash is dropped. "docs" and "docs/" both give "docs/", while "docs//" still
  // ends in '/' and is refused.
  if (p.back() == '/') p.pop_back();
  if (!valid_object_name(p)) return std::nullopt;
  return p + "/";
}

}  // namespace plova::storage
