#include "core/services/update_manifest.hpp"

#include <nlohmann/json.hpp>
#include <set>
#include <vector>

namespace plova {
namespace {

bool is_ascii_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// A string, null or absent; anything else makes the manifest unreadable.
bool read_optional_text(const nlohmann::json& object, const char* key, std::optional<std::string>& out) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return true;
  if (!it->is_string()) return false;
  out = it->get<std::string>();
  return true;
}

}  // namespace

std::optional<LatestManifest> read_latest_manifest(std::string_view text) {
  // The ordinary parser keeps the last of two equal member names; the callback sees every key
  // and refuses the manifest when one repeats among the members of the manifest object itself.
  std::vector<std::set<std::string>> open_objects;
  bool duplicate = false;
  const auto watch_keys = [&](int, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
    using E = nlohmann::json::parse_event_t;
    if (event == E::object_start) {
      open_objects.emplace_back();
    } else if (event == E::object_end) {
      if (!open_objects.empty()) open_objects.pop_back();
    } else if (event == E::key && open_objects.size() == 1) {
      if (!open_objects.back().insert(parsed.get<std::string>()).second) duplicate = true;
    }
    return true;
  };
  const auto value = nlohmann::json::parse(text, watch_keys, /*allow_exceptions=*/false);
  if (duplicate || value.is_discarded() || !value.is_object()) return std::nullopt;

  const auto build = value.find("build");
  // A negative number parses as a signed integer and 2^64 or more, or a fraction, as a float.
  if (build == value.end() || !build->is_number_unsigned()) return std::nullopt;
  LatestManifest manifest;
  manifest.build = build->get<std::uint64_t>();
  if (!read_optional_text(value, "sha256", manifest.sha256)) return std::nullopt;
  if (!read_optional_text(value, "file", manifest.file)) return std::nullopt;
  return manifest;
}

bool valid_update_file_name(std::string_view name) {
  if (name.empty() || name.size() > 80 || name.front() == '.') return false;
  for (char c : name)
    if (!is_ascii_alnum(c) && c != '.' && c != '-' && c != '_') return false;
  return true;
}

std::optional<std::string> normalized_sha256(std::string_view digest) {
  if (digest.size() != 64) return std::nullopt;
  std::string out;
  out.reserve(64);
  for (char c : digest) {
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::nullopt;
    out += c;
  }
  return out;
}

}  // namespace plova
