#pragma once
// multipart/form-data read from a spooled file without loading it: the parts' headers are parsed,
// their bodies are byte ranges of the file, so a 200 MB upload is copied once and never held whole.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plova::storage {

struct MultipartPart {
  std::string name;                     // form field name ("" for storage-js file parts)
  std::optional<std::string> filename;  // set for file parts
  std::string content_type;             // the part's Content-Type, empty when absent
  std::uint64_t offset = 0;             // body start in the file
  std::uint64_t size = 0;               // body length
};

// The boundary parameter of a multipart/form-data content type.
std::optional<std::string> multipart_boundary(std::string_view content_type);

// nullopt when the file is not a well-formed multipart body with that boundary.
std::optional<std::vector<MultipartPart>> scan_multipart_file(const std::string& path, const std::string& boundary);

// Reads a (small) range of a file.
std::string read_range(const std::string& path, std::uint64_t offset, std::uint64_t size);

// Copies a range of one file into a new file; false on any I/O failure.
bool copy_range(const std::string& from, std::uint64_t offset, std::uint64_t size, const std::string& to);

}  // namespace plova::storage
