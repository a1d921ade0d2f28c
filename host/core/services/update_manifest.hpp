#pragma once
// The update manifest "latest-<platform>.json": the newest build number and, when the update
// can install itself, the installer's file name and SHA-256 digest. The reader is strict: the
// manifest decides what code this program runs next.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plova {

struct LatestManifest {
  std::uint64_t build = 0;
  std::optional<std::string> sha256;  // missing or null: install by hand only
  std::optional<std::string> file;
};

// Nothing when the text is not a JSON object with a whole-number `build` from 0 to 2^64 − 1,
// when `sha256` or `file` is present with a type other than string or null, or when any member
// is named twice. Other members are ignored.
std::optional<LatestManifest> read_latest_manifest(std::string_view text);

// 1 to 80 characters, each an ASCII letter, digit, ".", "-" or "_", not starting with ".".
bool valid_update_file_name(std::string_view name);

// 64 hexadecimal digits in either letter case, returned in lower case; nothing otherwise.
std::optional<std::string> normalized_sha256(std::string_view digest);

}  // namespace plova
