/*
 * Builds chat window labels from friend ids and reads them back; a label gives an id only when
 * that id passes the same check used for opening a chat.
 */
#include "core/window_label.hpp"

#include <algorithm>

namespace plova {

bool is_valid_friend_id(std::string_view friend_id) {
  if (friend_id.empty() || friend_id.size() > 64) return false;
  return std::all_of(friend_id.begin(), friend_id.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
  });
}

std::string chat_label(std::string_view friend_id) {
  return std::string(kChatLabelPrefix) + std::string(friend_id);
}

std::optional<std::string> friend_id_of_label(std::string_view label) {
  if (!label.starts_with(kChatLabelPrefix)) return std::nullopt;
  auto id = label.substr(kChatLabelPrefix.size());
  // A bare "chat-" leaves an empty id, which fails here.
  if (!is_valid_friend_id(id)) return std::nullopt;
  return std::string(id);
}

}  // namespace plova
