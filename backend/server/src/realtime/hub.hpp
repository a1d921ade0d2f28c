#pragma once
// Who is joined to which topic across all sockets, and fan-out to them. Public and private channels
// of the same topic are separate rooms. Every send goes through the member's own queue, so frames
// reach one socket in the order the hub produced them.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "realtime/presence_table.hpp"

namespace plova::realtime {

struct OutFrame {
  bool binary = false;
  std::string data;
};
using OutFramePtr = std::shared_ptr<const OutFrame>;

class Subscriber {
 public:
  virtual ~Subscriber() = default;
  virtual void send_frame(OutFramePtr frame) = 0;
};

struct Member {
  std::weak_ptr<Subscriber> to;
  bool hears_broadcast = true;
  bool hears_presence = false;
};

class Hub {
 public:
  struct Room {
    std::string topic;  // as the client names it, e.g. "realtime:user:<id>"
    bool is_private = false;
  };

  // Adds the channel; `first` frames (the join reply) go out before the presence state.
  void join(const Room& room, std::uint64_t channel, Member member, std::vector<OutFramePtr> first);
  // Removes the channel and its presence; returns whether it was there.
  bool leave(const Room& room, std::uint64_t channel);
  void update_rights(const Room& room, std::uint64_t channel, bool hears_broadcast, bool hears_presence);

  // Delivers to every member that hears broadcasts, except `except` (the sender without `self`).
  // Returns how many members it reached.
  std::size_t broadcast(const Room& room, const OutFramePtr& frame, std::optional<std::uint64_t> except = std::nullopt);

  void track(const Room& room, std::uint64_t channel, const std::string& key, const nlohmann::json& payload);
  void untrack(const Room& room, std::uint64_t channel);

  std::size_t member_count() const;

 private:
  struct RoomState {
    std::map<std::uint64_t, Member> members;
    PresenceTable presence;
  };
  static std::string room_key(const Room& room) { return (room.is_private ? "p:" : "o:") + room.topic; }
  void fan_out_diff(const std::string& topic, RoomState& state, const PresenceTable::Diff& diff);

  mutable std::mutex mutex_;
  std::map<std::string, RoomState> rooms_;
};

}  // namespace plova::realtime
