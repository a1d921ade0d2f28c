/*
 * Converts between Phoenix channel wire frames and the Frame and BroadcastPush structures. Text
 * frames are parsed and written as five-element JSON arrays. Client broadcasts arrive in a binary
 * layout with one-byte length prefixes, and outgoing binary broadcasts use a shorter layout that
 * carries no refs. Each parser returns nullopt on malformed input instead of throwing, so callers
 * can drop bad frames without error handling.
 */
#include "realtime/phoenix_frame.hpp"

namespace plova::realtime {

namespace {
// Refs may be null or strings; a number, object or array in either position makes the whole frame
// invalid.
bool ref_like(const nlohmann::json& value) { return value.is_null() || value.is_string(); }
}  // namespace

std::optional<Frame> parse_text_frame(std::string_view text) {
  // Passing false for allow_exceptions makes bad JSON yield a discarded value instead of throwing.
  auto parsed = nlohmann::json::parse(text, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_array() || parsed.size() != 5) return std::nullopt;
  if (!ref_like(parsed[0]) || !ref_like(parsed[1]) || !parsed[2].is_string() || !parsed[3].is_string()) return std::nullopt;
  Frame frame;
  frame.join_ref = parsed[0];
  frame.ref = parsed[1];
  frame.topic = parsed[2].get<std::string>();
  frame.event = parsed[3].get<std::string>();
  // A null payload becomes an empty object, so handlers can always treat the payload as an object.
  frame.payload = parsed[4].is_null() ? nlohmann::json::object() : std::move(parsed[4]);
  return frame;
}

std::string encode_text_frame(const Frame& frame) {
  nlohmann::json array = nlohmann::json::array({frame.join_ref, frame.ref, frame.topic, frame.event, frame.payload});
  // Invalid UTF-8 in any string is replaced during dump instead of throwing, so one bad client
  // string cannot abort encoding.
  return array.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string encode_reply(const nlohmann::json& join_ref, const nlohmann::json& ref, const std::string& topic,
                         const std::string& status, const nlohmann::json& response) {
  return encode_text_frame({join_ref, ref, topic, "phx_reply", {{"status", status}, {"response", response}}});
}

std::optional<BroadcastPush> parse_broadcast_push(std::string_view bytes) {
  // Header layout: kind byte (3), five one-byte lengths for join_ref, ref, topic, event and
  // metadata, then the payload encoding (0 raw, 1 JSON). With lengths 1, 1, 10, 3 and 0, at least
  // 7 + 15 = 22 bytes are needed before the payload starts.
  constexpr std::size_t kHeader = 7;
  if (bytes.size() < kHeader || static_cast<unsigned char>(bytes[0]) != 3) return std::nullopt;
  auto size_at = [&](std::size_t i) { return std::size_t(static_cast<unsigned char>(bytes[i])); };
  std::size_t join_ref = size_at(1), ref = size_at(2), topic = size_at(3), event = size_at(4), meta = size_at(5);
  unsigned encoding = static_cast<unsigned char>(bytes[6]);
  if (encoding > 1) return std::nullopt;
  std::size_t needed = kHeader + join_ref + ref + topic + event + meta;
  if (bytes.size() < needed) return std::nullopt;
  BroadcastPush push;
  std::size_t at = kHeader;
  auto take = [&](std::size_t n) {
    std::string part(bytes.substr(at, n));
    at += n;
    return part;
  };
  push.join_ref = take(join_ref);
  push.ref = take(ref);
  push.topic = take(topic);
  push.event = take(event);
  push.metadata = take(meta);
  push.json_payload = encoding == 1;
  // Everything after the length-prefixed fields is payload, which may be empty.
  push.payload = std::string(bytes.substr(at));
  return push;
}

std::string encode_binary_broadcast(const std::string& topic, const std::string& event, const std::string& metadata,
                                    std::string_view payload) {
  std::string out;
  out.reserve(5 + topic.size() + event.size() + metadata.size() + payload.size());
  // The kind 4 header is five bytes: kind, then the topic, event and metadata lengths, then the
  // encoding byte.
  out.push_back(char(4));
  // Each length is capped at 255, and the matching substr below cuts the field to the same size,
  // so header and body agree; a 300-byte topic is written as 255 bytes.
  out.push_back(char(static_cast<unsigned char>(std::min<std::size_t>(topic.size(), 255))));
  out.push_back(char(static_cast<unsigned char>(std::min<std::size_t>(event.size(), 255))));
  out.push_back(char(static_cast<unsigned char>(std::min<std::size_t>(metadata.size(), 255))));
  out.push_back(char(0));  // binary payload
  out.append(topic.substr(0, 255));
  out.append(event.substr(0, 255));
  out.append(metadata.substr(0, 255));
  out.append(payload);
  return out;
}

std::string encode_broadcast(const std::string& topic, const std::string& event, const nlohmann::json& payload,
                             const nlohmann::json& meta) {
  nlohmann::json body = {{"type", "broadcast"}, {"event", event}, {"payload", payload}};
  // Meta is added only when it is a non-empty object; null or {} leaves the key out.
  if (meta.is_object() && !meta.empty()) body["meta"] = meta;
  return encode_text_frame({nullptr, nullptr, topic, "broadcast", std::move(body)});
}

}  // namespace plova::realtime
