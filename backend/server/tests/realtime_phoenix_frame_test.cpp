/*
 * Tests the Phoenix channel codec. Text frames are five-element JSON arrays of join_ref, ref,
 * topic, event and payload. Replies and broadcasts are encoded back into that array shape. Binary
 * pushes are decoded from a length-prefixed layout that push_frame builds by hand, and binary
 * broadcasts are encoded as kind-4 frames with a similar header.
 */
#include <gtest/gtest.h>

#include "realtime/phoenix_frame.hpp"

using namespace plova::realtime;

TEST(PhoenixFrame, ParsesTheFiveElementArrayAndRefusesOtherShapes) {
  auto frame = parse_text_frame(R"(["1","2","realtime:user:a","phx_join",{"config":{"private":true}}])");
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->join_ref, "1");
  EXPECT_EQ(frame->ref, "2");
  EXPECT_EQ(frame->topic, "realtime:user:a");
  EXPECT_EQ(frame->event, "phx_join");
  EXPECT_TRUE(frame->payload["config"]["private"].get<bool>());

  // A heartbeat carries a null join_ref, which is kept as JSON null rather than refused.
  auto heartbeat = parse_text_frame(R"([null,"7","phoenix","heartbeat",{}])");
  ASSERT_TRUE(heartbeat);
  EXPECT_TRUE(heartbeat->join_ref.is_null());

  // Each bad input breaks the shape in one way: empty text, an object, numbers in every slot, only
  // four elements, a numeric topic, or an unterminated array.
  for (const char* bad : {"", "{}", "[1,2,3,4,5]", R"(["1","2","t","e"])", R"(["1","2",3,"e",{}])", "[\"1\",\"2\",\"t\",\"e\",{}"}) {
    EXPECT_FALSE(parse_text_frame(bad)) << bad;
  }
}

TEST(PhoenixFrame, RepliesAndBroadcastsInTheShapeRealtimeJsReads) {
  // Exact text comparison pins the reply layout: the response and status sit inside a phx_reply
  // payload.
  EXPECT_EQ(encode_reply("1", "2", "phoenix", "ok", nlohmann::json::object()),
            R"(["1","2","phoenix","phx_reply",{"response":{},"status":"ok"}])");
  // The broadcast is compared after parsing, so key order inside its payload does not matter here.
  auto broadcast = nlohmann::json::parse(encode_broadcast("realtime:room", "ping", {{"n", 1}}));
  EXPECT_EQ(broadcast, nlohmann::json::parse(
                           R"([null,null,"realtime:room","broadcast",{"type":"broadcast","event":"ping","payload":{"n":1}}])"));
}

namespace {
// Byte 0 is the kind (3), then one length byte each for join_ref, ref, topic, event and metadata,
// then the encoding byte, then those fields back to back. The payload is whatever remains. Lengths
// go through char, so each field must stay under 256 bytes.
std::string push_frame(const std::string& join_ref, const std::string& ref, const std::string& topic,
                       const std::string& event, const std::string& meta, unsigned char encoding, const std::string& payload) {
  std::string out;
  out.push_back(char(3));
  for (const auto* part : {&join_ref, &ref, &topic, &event, &meta}) out.push_back(char(part->size()));
  out.push_back(char(encoding));
  out += join_ref + ref + topic + event + meta + payload;
  return out;
}
}  // namespace

TEST(PhoenixFrame, DecodesBinaryBroadcastPushesIncludingMultiByteTopics) {
  // The é makes the topic length a byte count rather than a character count, since it takes two
  // UTF-8 bytes.
  std::string topic = "realtime:conftest:café";
  auto push = parse_broadcast_push(push_frame("3", "14", topic, "typing", R"({"persist":false})", 1, R"({"typing":true})"));
  ASSERT_TRUE(push);
  EXPECT_EQ(push->join_ref, "3");
  EXPECT_EQ(push->ref, "14");
  EXPECT_EQ(push->topic, topic);
  EXPECT_EQ(push->event, "typing");
  EXPECT_EQ(push->metadata, R"({"persist":false})");
  EXPECT_TRUE(push->json_payload);
  EXPECT_EQ(push->payload, R"({"typing":true})");

  // Encoding 0 keeps the payload as raw bytes, NUL and 0xFF included.
  auto raw = parse_broadcast_push(push_frame("", "", "t", "bin", "", 0, std::string("\0\x01\xff", 3)));
  ASSERT_TRUE(raw);
  EXPECT_FALSE(raw->json_payload);
  EXPECT_EQ(raw->payload, std::string("\0\x01\xff", 3));

  // Ten bytes is the 7-byte header plus 3 bytes of fields, far short of the declared lengths, so
  // parsing must fail.
  std::string truncated = push_frame("3", "14", topic, "typing", "", 1, "");
  truncated.resize(10);
  EXPECT_FALSE(parse_broadcast_push(truncated));
  EXPECT_FALSE(parse_broadcast_push(push_frame("", "", "t", "e", "", 7, "x")));  // unknown encoding
  std::string wrong_kind = push_frame("", "", "t", "e", "", 1, "{}");
  // Kind 4 is what encode_binary_broadcast writes; the push parser accepts only kind 3.
  wrong_kind[0] = 4;
  EXPECT_FALSE(parse_broadcast_push(wrong_kind));
}

TEST(PhoenixFrame, EncodesBinaryBroadcastsAsKindFour) {
  std::string frame = encode_binary_broadcast("realtime:t", "bin", "", std::string("\0\x02", 2));
  // Header of 5 bytes (kind, topic, event and metadata lengths, encoding), then "realtime:t" (10),
  // "bin" (3), empty metadata and 2 payload bytes; the payload therefore starts at 5+10+3 = 18.
  ASSERT_EQ(frame.size(), 5u + 10 + 3 + 2);
  EXPECT_EQ(frame[0], 4);
  EXPECT_EQ(frame[1], 10);
  EXPECT_EQ(frame[2], 3);
  EXPECT_EQ(frame[3], 0);
  EXPECT_EQ(frame[4], 0);
  EXPECT_EQ(frame.substr(5, 10), "realtime:t");
  EXPECT_EQ(frame.substr(18), std::string("\0\x02", 2));
}
