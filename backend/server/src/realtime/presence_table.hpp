#pragma once
// The presence of one channel topic, in the shape Phoenix presence clients merge:
// state {key: {metas: [{phx_ref, ...payload}]}}, diffs {joins: {...}, leaves: {...}}.
// Each joined channel holds at most one entry; tracking again replaces it (a leave and a join).
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace plova::realtime {

class PresenceTable {
 public:
  struct Diff {
    nlohmann::json joins = nlohmann::json::object();
    nlohmann::json leaves = nlohmann::json::object();
    bool empty() const { return joins.empty() && leaves.empty(); }
    nlohmann::json payload() const { return {{"joins", joins}, {"leaves", leaves}}; }
  };

  Diff track(std::uint64_t channel, const std::string& key, const nlohmann::json& payload);
  Diff untrack(std::uint64_t channel);
  nlohmann::json state() const;
  bool empty() const { return by_key_.empty(); }

 private:
  struct Entry {
    std::uint64_t channel;
    nlohmann::json meta;  // payload fields plus phx_ref
  };
  static void add_meta(nlohmann::json& side, const std::string& key, const nlohmann::json& meta);

  std::map<std::string, std::vector<Entry>> by_key_;
  std::uint64_t next_ref_ = 0;
};

}  // namespace plova::realtime
