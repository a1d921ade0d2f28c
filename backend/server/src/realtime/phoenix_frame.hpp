#pragma once
// Phoenix channel frames, protocol version 2.0.0 as realtime-js speaks it: text frames are JSON arrays
// [join_ref, ref, topic, event, payload]; broadcasts from clients come as binary "user broadcast
// push" frames (kind 3) and binary payloads go back out as "user broadcast" frames (kind 4).
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace plova::realtime {

struct Frame {
  nlohmann::json join_ref;  // string or null
  nlohmann::json ref;       // string or null
  std::string topic;
  std::string event;
  nlohmann::json payload = nlohmann::json::object();
};

std::optional<Frame> parse_text_frame(std::string_view text);
std::string encode_text_frame(const Frame& frame);

// A reply to a client push: event phx_reply with {status, response}.
std::string encode_reply(const nlohmann::json& join_ref, const nlohmann::json& ref, const std::string& topic,
                         const std::string& status, const nlohmann::json& response);

// Kind 3: a client's broadcast. `json_payload` tells whether `payload` holds JSON text or raw bytes.
struct BroadcastPush {
  std::string join_ref;
  std::string ref;
  std::string topic;
  std::string event;
  std::string metadata;  // JSON object text or empty
  bool json_payload = true;
  std::string payload;
};

std::optional<BroadcastPush> parse_broadcast_push(std::string_view bytes);

// Kind 4: a broadcast with a binary payload, as realtime-js decodes it.
std::string encode_binary_broadcast(const std::string& topic, const std::string& event, const std::string& metadata,
                                    std::string_view payload);

// The text frame every member receives for a JSON broadcast.
std::string encode_broadcast(const std::string& topic, const std::string& event, const nlohmann::json& payload,
                             const nlohmann::json& meta = nullptr);

}  // namespace plova::realtime
