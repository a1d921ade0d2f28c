/*
 * Keeps presence entries grouped by presence key in a sorted map, each tagged with the channel
 * that tracked it. Track and untrack return the joins and leaves diff that callers pass on to
 * other members, and state rebuilds the full snapshot from the same entries.
 */
#include "realtime/presence_table.hpp"

namespace plova::realtime {

void PresenceTable::add_meta(nlohmann::json& side, const std::string& key, const nlohmann::json& meta) {
  // operator[] creates the key object and its metas array on first use.
  side[key]["metas"].push_back(meta);
}

PresenceTable::Diff PresenceTable::track(std::uint64_t channel, const std::string& key, const nlohmann::json& payload) {
  // Untracking first keeps at most one entry per channel; the removed metas become the leaves of
  // the returned diff.
  Diff diff = untrack(channel);
  nlohmann::json meta = payload.is_object() ? payload : nlohmann::json::object();
  // Refs count up from 1 within this table and are never reused.
  meta["phx_ref"] = std::to_string(++next_ref_);
  // A replaced entry names its predecessor, as Phoenix does for updates.
  if (diff.leaves.contains(key)) meta["phx_ref_prev"] = diff.leaves[key]["metas"][0]["phx_ref"];
  by_key_[key].push_back({channel, meta});
  add_meta(diff.joins, key, meta);
  return diff;
}

PresenceTable::Diff PresenceTable::untrack(std::uint64_t channel) {
  Diff diff;
  for (auto it = by_key_.begin(); it != by_key_.end();) {
    auto& entries = it->second;
    for (auto e = entries.begin(); e != entries.end();) {
      if (e->channel == channel) {
        add_meta(diff.leaves, it->first, e->meta);
        e = entries.erase(e);
      } else {
        ++e;
      }
    }
    // Keys whose last entry went are erased, so empty() is true only when nothing is tracked.
    it = entries.empty() ? by_key_.erase(it) : std::next(it);
  }
  return diff;
}

nlohmann::json PresenceTable::state() const {
  nlohmann::json state = nlohmann::json::object();
  for (const auto& [key, entries] : by_key_) {
    for (const auto& e : entries) add_meta(state, key, e.meta);
  }
  return state;
}

}  // namespace plova::realtime
