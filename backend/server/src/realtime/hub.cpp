/*
 * Keeps all rooms under one mutex; each room holds its members by channel id plus a presence
 * table, keyed so private and public rooms of one topic stay apart. Frames go to subscribers while
 * the lock is held, so each subscriber's queue gets them in one order. Presence changes from
 * track, untrack and leave become presence_diff frames for members that hear presence. join
 * creates a room; leave removes it once it has neither members nor presence entries.
 */
#include "realtime/hub.hpp"

#include "realtime/phoenix_frame.hpp"

namespace plova::realtime {

namespace {
OutFramePtr text_frame(std::string text) { return std::make_shared<const OutFrame>(OutFrame{false, std::move(text)}); }
}  // namespace

// Joining again with the same channel id replaces the earlier member. If the subscriber has
// expired, the member is still recorded but nothing is sent.
void Hub::join(const Room& room, std::uint64_t channel, Member member, std::vector<OutFramePtr> first) {
  std::lock_guard lock(mutex_);
  auto& state = rooms_[room_key(room)];
  auto target = member.to.lock();
  bool presence = member.hears_presence;
  state.members[channel] = std::move(member);
  if (!target) return;
  for (auto& frame : first) target->send_frame(std::move(frame));
  if (presence) {
    target->send_frame(text_frame(encode_text_frame({nullptr, nullptr, room.topic, "presence_state", state.presence.state()})));
  }
}

bool Hub::leave(const Room& room, std::uint64_t channel) {
  std::lock_guard lock(mutex_);
  auto it = rooms_.find(room_key(room));
  if (it == rooms_.end()) return false;
  bool was_member = it->second.members.erase(channel) > 0;
  // The channel's presence goes too, and the others hear the diff even if the channel was not a
  // member.
  fan_out_diff(room.topic, it->second, it->second.presence.untrack(channel));
  if (it->second.members.empty() && it->second.presence.empty()) rooms_.erase(it);
  return was_member;
}

void Hub::update_rights(const Room& room, std::uint64_t channel, bool hears_broadcast, bool hears_presence) {
  std::lock_guard lock(mutex_);
  auto it = rooms_.find(room_key(room));
  if (it == rooms_.end()) return;
  auto member = it->second.members.find(channel);
  if (member == it->second.members.end()) return;
  member->second.hears_broadcast = hears_broadcast;
  // Presence hearing can only be withdrawn here: a member that joined without it never gains it.
  member->second.hears_presence = member->second.hears_presence && hears_presence;
}

std::size_t Hub::broadcast(const Room& room, const OutFramePtr& frame, std::optional<std::uint64_t> except) {
  std::lock_guard lock(mutex_);
  auto it = rooms_.find(room_key(room));
  if (it == rooms_.end()) return 0;
  std::size_t reached = 0;
  for (auto& [id, member] : it->second.members) {
    // An expired subscriber is skipped and not counted, but stays in the room until leave.
    if (!member.hears_broadcast || (except && *except == id)) continue;
    if (auto target = member.to.lock()) {
      target->send_frame(frame);
      ++reached;
    }
  }
  return reached;
}

void Hub::track(const Room& room, std::uint64_t channel, const std::string& key, const nlohmann::json& payload) {
  std::lock_guard lock(mutex_);
  auto it = rooms_.find(room_key(room));
  // Ignored for channels not joined to the room, so presence never exists without membership.
  if (it == rooms_.end() || !it->second.members.count(channel)) return;
  fan_out_diff(room.topic, it->second, it->second.presence.track(channel, key, payload));
}

void Hub::untrack(const Room& room, std::uint64_t channel) {
  std::lock_guard lock(mutex_);
  auto it = rooms_.find(room_key(room));
  if (it == rooms_.end()) return;
  fan_out_diff(room.topic, it->second, it->second.presence.untrack(channel));
}

std::size_t Hub::member_count() const {
  std::lock_guard lock(mutex_);
  std::size_t n = 0;
  for (const auto& [key, state] : rooms_) n += state.members.size();
  return n;
}

void Hub::fan_out_diff(const std::string& topic, RoomState& state, const PresenceTable::Diff& diff) {
  // No change, no frame: e.g. untracking a channel that tracked nothing sends nothing.
  if (diff.empty()) return;
  auto frame = text_frame(encode_text_frame({nullptr, nullptr, topic, "presence_diff", diff.payload()}));
  for (auto& [id, member] : state.members) {
    if (!member.hears_presence) continue;
    if (auto target = member.to.lock()) target->send_frame(frame);
  }
}

}  // namespace plova::realtime
