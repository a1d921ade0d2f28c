/*
 * Parses a multipart/form-data body that was spooled to disk, without loading the whole file.
 * delimiter_offsets streams the file in 1 MiB chunks to find each boundary. scan_multipart_file
 * then reads each part's header block, at most 16 KiB, through read_range and records the part's
 * body only as an offset and a size. copy_range later copies one part's bytes into a file of its
 * own. multipart_boundary takes the boundary parameter out of the Content-Type that callers pass
 * to the scanner.
 */
#include "storage/multipart_file.hpp"

#include <algorithm>
#include <cctype>
#include <fstream>

namespace plova::storage {

namespace {
std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return out;
}

std::string trim(std::string_view s) {
  std::size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
  return std::string(s.substr(a, b - a));
}

// The value of `key=` in a header's parameters (quoted or bare).
std::optional<std::string> parameter(std::string_view header, std::string_view key) {
  // Keys are searched in a lowercased copy, so matching ignores case, while values are read from
  // the original header and keep their case. A match must start the header or follow ';', a space
  // or a tab, so a search for name skips the name= inside filename=.
  std::string lowered = lower(header);
  std::size_t at = 0;
  while ((at = lowered.find(std::string(key) + "=", at)) != std::string::npos) {
    bool starts_word = at == 0 || lowered[at - 1] == ';' || lowered[at - 1] == ' ' || lowered[at - 1] == '\t';
    if (!starts_word) {
      ++at;
      continue;
    }
    std::size_t v = at + key.size() + 1;
    // Quoted value: a backslash takes the next character literally. A quote that is never closed
    // gives nullopt, and later matches are not tried.
    if (v < header.size() && header[v] == '"') {
      std::string value;
      for (std::size_t i = v + 1; i < header.size(); ++i) {
        if (header[i] == '\\' && i + 1 < header.size()) value.push_back(header[++i]);
        else if (header[i] == '"') return value;
        else value.push_back(header[i]);
      }
      return std::nullopt;
    }
    // Bare value: it runs to the next ';' or to the end, with blanks trimmed from both sides.
    std::size_t end = header.find(';', v);
    return trim(header.substr(v, end == std::string_view::npos ? std::string_view::npos : end - v));
  }
  return std::nullopt;
}

// Offsets of every "\r\n--boundary" in the file, with the file seen as if it began with "\r\n".
std::vector<std::uint64_t> delimiter_offsets(std::ifstream& in, const std::string& needle) {
  std::vector<std::uint64_t> found;
  constexpr std::size_t kChunk = 1 << 20;
  // Seeding the window with CRLF lets a body that starts directly with "--boundary" match the same
  // needle as every later delimiter. This is why the reported offsets are virtual and two ahead of
  // the file's own.
  std::string window = "\r\n";
  std::uint64_t window_start = 0;  // virtual offset of window[0]
  std::vector<char> chunk(kChunk);
  while (true) {
    in.read(chunk.data(), std::streamsize(chunk.size()));
    std::streamsize got = in.gcount();
    if (got <= 0) break;
    window.append(chunk.data(), std::size_t(got));
    std::size_t pos = 0;
    while ((pos = window.find(needle, pos)) != std::string::npos) {
      found.push_back(window_start + pos);
      pos += needle.size();
    }
    // Keep a tail that could hold the start of a delimiter split across chunks.
    std::size_t keep = std::min(window.size(), needle.size() - 1);
    // Keeping needle.size() - 1 bytes loses no match that spans a chunk edge. It also reports none
    // twice, because a complete match cannot fit in the kept tail.
    std::size_t drop = window.size() - keep;
    window_start += drop;
    window.erase(0, drop);
  }
  return found;
}
}  // namespace

std::optional<std::string> multipart_boundary(std::string_view content_type) {
  if (lower(content_type).rfind("multipart/form-data", 0) != 0) return std::nullopt;
  auto boundary = parameter(content_type, "boundary");
  // An empty boundary, or one longer than 200 characters, is refused.
  if (!boundary || boundary->empty() || boundary->size() > 200) return std::nullopt;
  return boundary;
}

std::string read_range(const std::string& path, std::uint64_t offset, std::uint64_t size) {
  std::ifstream in(path, std::ios::binary);
  std::string out(size, '\0');
  in.seekg(std::streamoff(offset));
  in.read(out.data(), std::streamsize(size));
  // A read that stops at end of file shrinks the result to the bytes actually read, so a short
  // string means the range ran past the end.
  out.resize(std::size_t(std::max<std::streamsize>(0, in.gcount())));
  return out;
}

std::optional<std::vector<MultipartPart>> scan_multipart_file(const std::string& path, const std::string& boundary) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  in.seekg(0, std::ios::end);
  std::uint64_t file_size = std::uint64_t(in.tellg());
  in.seekg(0);
  // Example: with boundary "xyz" the needle is "\r\n--xyz" (7 bytes). A file starting "--xyz\r\n"
  // matches at virtual offset 0, so after = 0 + 7 - 2 = 5, the file offset just past "--xyz".
  const std::string needle = "\r\n--" + boundary;
  auto marks = delimiter_offsets(in, needle);
  // At least an opening delimiter and one following delimiter are needed to frame a part.
  if (marks.size() < 2) return std::nullopt;
  std::vector<MultipartPart> parts;
  for (std::size_t i = 0; i + 1 < marks.size(); ++i) {
    // Virtual offsets are 2 ahead of the file's own (the imagined leading CRLF).
    std::uint64_t after = marks[i] + needle.size() - 2;  // file offset just past "--boundary"
    std::string tail = read_range(path, after, 2);
    // A delimiter followed by "--" closes the body, and nothing after it is scanned.
    if (tail == "--") break;
    if (tail != "\r\n") return std::nullopt;
    std::uint64_t headers_start = after + 2;
    std::uint64_t body_end = marks[i + 1] - 2;  // the CRLF before the next delimiter
    if (body_end < headers_start) return std::nullopt;
    // The header read is capped at both 16 KiB and the part's length, so a blank line found in it
    // lies inside the part and part.offset never passes body_end. A header block longer than 16
    // KiB is refused.
    std::string head = read_range(path, headers_start, std::min<std::uint64_t>(16384, body_end - headers_start));
    std::size_t blank = head.find("\r\n\r\n");
    std::size_t header_len = 0;
    if (head.rfind("\r\n", 0) == 0) header_len = 2;  // a part without headers
    else if (blank != std::string::npos) header_len = blank + 4;
    else return std::nullopt;
    MultipartPart part;
    std::size_t line_start = 0;
    // Each header line is split at its first colon. Lines without a colon are skipped, and header
    // names other than these two are ignored.
    while (line_start < header_len - 2) {
      std::size_t line_end = head.find("\r\n", line_start);
      std::string_view line(head.data() + line_start, line_end - line_start);
      line_start = line_end + 2;
      std::size_t colon = line.find(':');
      if (colon == std::string_view::npos) continue;
      std::string name = lower(trim(line.substr(0, colon)));
      std::string value = trim(line.substr(colon + 1));
      if (name == "content-disposition") {
        part.name = parameter(value, "name").value_or("");
        part.filename = parameter(value, "filename");
      } else if (name == "content-type") {
        part.content_type = value;
      }
    }
    part.offset = headers_start + header_len;
    part.size = body_end - part.offset;
    parts.push_back(std::move(part));
  }
  // The end of the last delimiter, converted to a file offset, must lie within the file.
  if (marks.back() + needle.size() - 2 > file_size) return std::nullopt;
  return parts;
}

bool copy_range(const std::string& from, std::uint64_t offset, std::uint64_t size, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  std::ofstream out(to, std::ios::binary | std::ios::trunc);
  // The destination is truncated even when the copy later fails.
  if (!in || !out) return false;
  in.seekg(std::streamoff(offset));
  std::vector<char> buffer(1 << 20);
  while (size > 0) {
    std::size_t want = std::size_t(std::min<std::uint64_t>(size, buffer.size()));
    in.read(buffer.data(), std::streamsize(want));
    // Each chunk must be read in full, so a range that runs past the end of the source returns
    // false.
    if (in.gcount() != std::streamsize(want)) return false;
    out.write(buffer.data(), std::streamsize(want));
    size -= want;
  }
  out.flush();
  return bool(out);
}

}  // namespace plova::storage
