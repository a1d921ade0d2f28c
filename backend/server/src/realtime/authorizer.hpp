#pragma once
// Private-channel rights, decided by the row rules on realtime.messages evaluated as the caller:
// select -> may join and hear, insert -> may send (per extension 'broadcast' / 'presence').
#include <string>

#include "db/pg.hpp"

namespace plova::realtime {

struct Rights {
  bool read_broadcast = false;
  bool read_presence = false;
  bool write_broadcast = false;
  bool write_presence = false;
  bool may_join() const { return read_broadcast || read_presence; }
  static Rights all() { return {true, true, true, true}; }
};

class Authorizer {
 public:
  explicit Authorizer(db::Pool& pool) : pool_(pool) {}
  // `topic` without the "realtime:" prefix; `role` is "anon" or "authenticated". Blocking.
  Rights check(const std::string& topic, const std::string& role, const std::string& claims_json);

 private:
  db::Pool& pool_;
};

}  // namespace plova::realtime
