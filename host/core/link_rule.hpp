#pragma once
#include <string_view>

namespace plova {

// Whether `open_link` may hand this address to the desktop's default handler: an https address
// of 8 to 4000 bytes without whitespace or control characters, or exactly one of the two
// microphone privacy settings pages the client links to after a refused microphone.
bool may_open_link(std::string_view url);

}  // namespace plova
