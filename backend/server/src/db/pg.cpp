/*
 * Wraps libpq. Result and Connection own their handles, and Pool lends at most size connections as
 * Lease objects that hand them back on destruction. CallerTransaction opens a transaction with the
 * caller's role and JWT claims before its first statement. Failures become ApiError: a lost
 * connection gives 503 PGRST001, and a statement error carries its SQLSTATE, message, detail and
 * hint, with the status rest::status_for_sqlstate picks.
 */
#include "db/pg.hpp"

#include <iostream>

#include "core/api_error.hpp"
#include "rest/db_errors.hpp"

namespace plova::db {

namespace {
std::string field(const PGresult* result, int code) {
  const char* value = PQresultErrorField(result, code);
  return value ? value : "";
}

nlohmann::json text_or_null(const std::string& text) { return text.empty() ? nlohmann::json(nullptr) : nlohmann::json(text); }
}  // namespace

std::optional<std::string> Result::optional_text(int row, int column) const {
  if (is_null(row, column)) return std::nullopt;
  return text(row, column);
}

long long Result::affected() const {
  const char* tuples = PQcmdTuples(result_.get());
  // PQcmdTuples gives an empty string for commands that report no row count, and that reads as 0
  // here.
  return tuples && *tuples ? std::stoll(tuples) : 0;
}

Connection::Connection(const std::string& conninfo) : conn_(PQconnectdb(conninfo.c_str()), &PQfinish) {
  if (!conn_ || PQstatus(conn_.get()) != CONNECTION_OK) {
    std::cerr << "database connection failed: " << (conn_ ? PQerrorMessage(conn_.get()) : "out of memory") << std::endl;
    throw ApiError::rest(503, "PGRST000", "Could not connect to the database");
  }
}

void Connection::reset() { PQreset(conn_.get()); }

namespace {
[[noreturn]] void throw_failure(PGconn* conn, const PGresult* raw) {
  if (!raw || PQstatus(conn) != CONNECTION_OK) {
    std::cerr << "database connection lost: " << PQerrorMessage(conn) << std::endl;
    throw ApiError::rest(503, "PGRST001", "Database connection lost");
  }
  std::string code = field(raw, PG_DIAG_SQLSTATE);
  throw ApiError::rest(rest::status_for_sqlstate(code, false), code, field(raw, PG_DIAG_MESSAGE_PRIMARY),
                       text_or_null(field(raw, PG_DIAG_MESSAGE_DETAIL)), text_or_null(field(raw, PG_DIAG_MESSAGE_HINT)));
}

bool succeeded(const PGresult* raw) {
  ExecStatusType status = raw ? PQresultStatus(raw) : PGRES_FATAL_ERROR;
  return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

std::vector<const char*> values_of(const Params& params) {
  std::vector<const char*> values;
  values.reserve(params.size());
  for (const auto& p : params) values.push_back(p ? p->c_str() : nullptr);
  return values;
}
}  // namespace

Result Connection::exec(const std::string& sql, const Params& params) {
  auto values = values_of(params);
  PGresult* raw = PQexecParams(conn_.get(), sql.c_str(), int(values.size()), nullptr, values.data(), nullptr, nullptr, 0);
  Result result(raw);
  if (!succeeded(raw)) throw_failure(conn_.get(), raw);
  return result;
}

Result Connection::exec_pipelined(const std::vector<Query>& queries) {
  PGconn* conn = conn_.get();
  if (PQenterPipelineMode(conn) != 1) throw_failure(conn, nullptr);
  bool sent = true;
  for (const auto& q : queries) {
    auto values = values_of(q.params);
    if (PQsendQueryParams(conn, q.sql.c_str(), int(values.size()), nullptr, values.data(), nullptr, nullptr, 0) != 1) {
      sent = false;
      break;
    }
  }
  if (!sent || PQpipelineSync(conn) != 1) {
    reset();
    throw_failure(conn, nullptr);
  }
  std::optional<Result> last;
  std::optional<Result> failure;
  bool lost = false;
  // Once one query fails, the server answers the later ones with PGRES_PIPELINE_ABORTED, and those
  // are not taken as failures. Only the first real failure and the last query's result are kept.
  for (std::size_t i = 0; i < queries.size() && !lost; ++i) {
    PGresult* raw = PQgetResult(conn);
    if (!raw) {
      lost = true;
      break;
    }
    Result held(raw);
    if (PQresultStatus(raw) != PGRES_PIPELINE_ABORTED && !succeeded(raw) && !failure) failure = std::move(held);
    else if (i + 1 == queries.size()) last = std::move(held);
    while (PGresult* rest = PQgetResult(conn)) PQclear(rest);  // each query's results end with a null
  }
  // After the per-query results, the next result must be the PGRES_PIPELINE_SYNC marker. Anything
  // else means results and queries are out of step, so the connection is reset.
  if (!lost) {
    PGresult* sync = PQgetResult(conn);
    lost = !sync || PQresultStatus(sync) != PGRES_PIPELINE_SYNC;
    if (sync) PQclear(sync);
  }
  if (lost || PQexitPipelineMode(conn) != 1) {
    std::cerr << "database pipeline out of step; reconnecting" << std::endl;
    reset();
    throw ApiError::rest(503, "PGRST001", "Database connection lost");
  }
  // The stored failure is raised only after pipeline mode is left, so the connection is usable
  // again by the time the error reaches the caller.
  if (failure) throw_failure(conn, failure->raw());
  return std::move(*last);
}

Lease::~Lease() {
  if (!pool_ || !connection_) return;
  // A connection handed back in the middle of a transaction is rolled back first, so the next
  // borrower starts idle. A failed rollback is ignored, and the connection still goes back to the
  // pool.
  if (connection_->healthy() && !connection_->idle()) {
    try {
      connection_->exec("rollback");
    } catch (const std::exception&) {
    }
  }
  pool_->give_back(std::move(connection_));
}

Pool::Pool(std::string conninfo, std::size_t size) : conninfo_(std::move(conninfo)), size_(size) {}

Lease Pool::acquire() {
  std::unique_ptr<Connection> connection;
  {
    std::unique_lock lock(mutex_);
    // open_ counts connections that exist, idle or leased. A caller blocks until one is idle or
    // fewer than size_ exist; with size 4 and four leased, acquire waits.
    available_.wait(lock, [this] { return !idle_.empty() || open_ < size_; });
    if (!idle_.empty()) {
      connection = std::move(idle_.back());
      idle_.pop_back();
    } else {
      ++open_;
    }
  }
  try {
    if (!connection) {
      connection = std::make_unique<Connection>(conninfo_);
    } else if (!connection->healthy()) {
      connection->reset();
      if (!connection->healthy()) throw ApiError::rest(503, "PGRST000", "Could not connect to the database");
    }
  } catch (...) {
    // On a failed connect or reset, the claimed slot is released and one waiter is woken, so that
    // waiter can try to open a new connection.
    std::lock_guard lock(mutex_);
    --open_;
    available_.notify_one();
    throw;
  }
  return Lease(*this, std::move(connection));
}

void Pool::give_back(std::unique_ptr<Connection> connection) {
  std::lock_guard lock(mutex_);
  idle_.push_back(std::move(connection));
  available_.notify_one();
}

CallerTransaction::CallerTransaction(Pool& pool, std::string role, std::string claims_json)
    : lease_(pool.acquire()), role_(std::move(role)), claims_(std::move(claims_json)) {}

Result CallerTransaction::exec(const std::string& sql, const Params& params) {
  if (started_) return lease_->exec(sql, params);
  started_ = true;
  // begin, the settings and the first statement go out in one pipeline. set_config with is_local
  // true keeps the role and claims only until the transaction ends, so they do not stay on the
  // pooled connection.
  return lease_->exec_pipelined({{"begin", {}},
                                 {"select set_config('role', $1, true), set_config('request.jwt.claims', $2, true)",
                                  {role_, claims_}},
                                 {sql, params}});
}

CallerTransaction::~CallerTransaction() {
  if (started_ && !done_) {
    try {
      lease_->exec("rollback");
    } catch (const std::exception&) {
    }
  }
}

// Nothing is sent if no statement ran. done_ is set only after a successful commit, so a commit
// that throws leaves the rollback to the destructor.
void CallerTransaction::commit() {
  if (started_) lease_->exec("commit");
  done_ = true;
}

}  // namespace plova::db
