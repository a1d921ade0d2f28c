/*
 * Decides a caller's rights on a private realtime topic by asking the database under the caller's
 * role and claims, in one transaction that ends in rollback. A probe function yields message ids
 * for the topic; which of them the caller may select gives the read rights per extension. Whether
 * trial inserts succeed gives the write rights. Any error during the checks yields no rights at
 * all.
 */
#include "realtime/authorizer.hpp"

#include <iostream>

namespace plova::realtime {

namespace {
// Whether the caller's insert rule admits a row of this extension; the row never survives.
bool may_insert(db::Connection& conn, const std::string& topic, const char* extension) {
  // In PostgreSQL a failed insert aborts the transaction, so the savepoint lets the outer
  // transaction go on after a refused probe.
  conn.exec("savepoint probe_insert");
  try {
    conn.exec("insert into realtime.messages (topic, extension, event, payload, private) "
              "values ($1, $2, 'authorization_probe', '{}', true)",
              {topic, std::string(extension)});
    conn.exec("rollback to savepoint probe_insert");
    return true;
  } catch (const std::exception&) {
    conn.exec("rollback to savepoint probe_insert");
    return false;
  }
}
}  // namespace

Rights Authorizer::check(const std::string& topic, const std::string& role, const std::string& claims_json) {
  Rights rights;
  auto lease = pool_.acquire();
  auto& conn = *lease;
  conn.exec("begin");
  try {
    // set_config with true lasts only for this transaction; the probe runs before the role switch,
    // under the connection's own role.
    auto probes = conn.exec("select set_config('realtime.topic', $1, true), realtime.authorization_probe($1)", {topic});
    std::string ids = "{";
    // Builds an array literal from column 1, e.g. ids 7 and 9 give "{7,9}"; no rows give "{}", so
    // nothing is readable.
    for (int i = 0; i < probes.rows(); ++i) ids += (i ? "," : "") + probes.text(i, 1);
    ids += "}";
    conn.exec("select set_config('role', $1, true), set_config('request.jwt.claims', $2, true)", {role, claims_json});
    auto readable = conn.exec("select extension from realtime.messages where id = any($1::bigint[])", {ids});
    for (int i = 0; i < readable.rows(); ++i) {
      if (readable.text(i, 0) == "broadcast") rights.read_broadcast = true;
      if (readable.text(i, 0) == "presence") rights.read_presence = true;
    }
    rights.write_broadcast = may_insert(conn, topic, "broadcast");
    rights.write_presence = may_insert(conn, topic, "presence");
  } catch (const std::exception& e) {
    std::cerr << "realtime authorization failed: " << e.what() << std::endl;
    // A partial result is dropped, so a failure grants nothing.
    rights = Rights{};
  }
  try {
    conn.exec("rollback");
  } catch (const std::exception&) {
  }
  return rights;
}

}  // namespace plova::realtime
