#pragma once
// Window labels are the names both host and client use for windows: "main", "popup" and
// "chat-" + friend id.
#include <optional>
#include <string>
#include <string_view>

namespace plova {

inline constexpr std::string_view kMainLabel = "main";
inline constexpr std::string_view kPopupLabel = "popup";
inline constexpr std::string_view kChatLabelPrefix = "chat-";

// A friend id is 1 to 64 characters of A-Z, a-z, 0-9 and "-".
bool is_valid_friend_id(std::string_view friend_id);
std::string chat_label(std::string_view friend_id);
// The friend id of a chat window's label, or nothing when the label is not a chat label.
std::optional<std::string> friend_id_of_label(std::string_view label);

}  // namespace plova
