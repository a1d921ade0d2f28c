/*
 * Decides which addresses open_link may hand on. The first kind is an https address whose every
 * character decodes as UTF-8 and is neither whitespace nor a control character. The second is one
 * of two fixed settings-page addresses, matched exactly.
 */
#include "core/link_rule.hpp"

#include <cstdint>
#include <optional>

namespace plova {
namespace {

constexpr std::string_view kMicrophoneSettingsPages[] = {
    "ms-settings:privacy-microphone",
    "x-apple.systempreferences:com.apple.preference.security?Privacy_Microphone",
};

bool is_whitespace(char32_t c) {
  switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20:
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F:
    case 0x205F: case 0x3000:
      return true;
    default:
      // Covers the Unicode space separators U+2000 to U+200A that the cases above do not list.
      return c >= 0x2000 && c <= 0x200A;
  }
}

// Covers the C0 controls, DEL and the C1 range.
bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// Decodes one UTF-8 character at `pos`, advancing it; nothing on a malformed sequence, which
// the rule treats like a forbidden character rather than guessing what was meant.
std::optional<char32_t> next_char(std::string_view s, size_t& pos) {
  auto byte = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
  uint8_t lead = byte(pos);
  size_t extra;
  char32_t c;
  if (lead < 0x80) {
    ++pos;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    c = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    c = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    c = lead & 0x07;
  } else {
    return std::nullopt;
  }
  // The last continuation byte sits at pos + extra, so that index must lie inside the string. A
  // sequence cut off at the end fails.
  if (pos + extra >= s.size()) return std::nullopt;
  for (size_t i = 1; i <= extra; ++i) {
    if ((byte(pos + i) & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (byte(pos + i) & 0x3F);
  }
  pos += extra + 1;
  return c;
}

bool is_plain_https_address(std::string_view url) {
  // Length is checked in bytes before decoding, so multi-byte characters count several times
  // toward the 4000 limit.
  if (url.size() < 8 || url.size() > 4000 || !url.starts_with("https://")) return false;
  size_t pos = 0;
  while (pos < url.size()) {
    auto c = next_char(url, pos);
    // A decode failure ends the scan at once, because pos would not advance on it.
    if (!c || is_whitespace(*c) || is_control(*c)) return false;
  }
  return true;
}

}  // namespace

bool may_open_link(std::string_view url) {
  if (is_plain_https_address(url)) return true;
  for (auto page : kMicrophoneSettingsPages) {
    if (url == page) return true;
  }
  return false;
}

}  // namespace plova
