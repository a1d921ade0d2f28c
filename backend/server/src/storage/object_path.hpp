#pragma once
// Names of buckets and objects as clients send them, checked before they touch SQL or the disk.
// Object bytes are stored under server-made ids, so a name never becomes a file path; the checks
// still refuse anything that looks like a path trick, so such names never enter the catalog.
#include <optional>
#include <string>
#include <string_view>

namespace plova::storage {

// Bucket ids: 1 to 63 of a-z, 0-9, '-', '_', '.' (not starting with '.').
bool valid_bucket_id(std::string_view id);

// Object names: 1 to 1024 bytes of valid UTF-8, no control characters (NUL included), no leading '/',
// no backslash, no empty, "." or ".." segments. Trailing slashes are not allowed either.
bool valid_object_name(std::string_view name);

// "<bucket>/<name>" split at the first slash, both checked; nullopt when either is invalid.
struct ObjectRef {
  std::string bucket;
  std::string name;
};
std::optional<ObjectRef> split_object_path(std::string_view path);

// A folder prefix for listing: "" or a valid name, with one trailing slash allowed.
std::optional<std::string> normalize_prefix(std::string_view prefix);

}  // namespace plova::storage
