#pragma once
// Maps a request path below /app/ to a file name relative to the served folder, refusing anything
// that could leave it.
#include <optional>
#include <string>
#include <string_view>

namespace plova {

// `relative` is the decoded path after "/app/". Answers a relative file name ("index.html" for the
// folder itself) or nullopt for a path that is not allowed (.., empty segments, hidden files,
// backslashes, control characters).
std::optional<std::string> safe_relative_path(std::string_view relative);

std::string content_type_for(std::string_view file_name);

}  // namespace plova
