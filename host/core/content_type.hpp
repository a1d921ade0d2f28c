#pragma once
#include <string_view>

namespace plova {

// The content type an embedded file is served with, chosen by its extension (case-insensitive).
// Unknown extensions are served as opaque bytes so the engine never sniffs them into script.
std::string_view content_type_for_path(std::string_view path);

}  // namespace plova
