#pragma once
// libpq behind RAII handles: results, connections and a fixed-size pool. Database errors surface
// as ApiError in the PostgREST shape ({code, details, hint, message}) with PostgREST's status.
#include <libpq-fe.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace plova::db {

using Params = std::vector<std::optional<std::string>>;

struct Query {
  std::string sql;
  Params params;
};

class Result {
 public:
  explicit Result(PGresult* result) : result_(result, &PQclear) {}
  int rows() const { return PQntuples(result_.get()); }
  bool is_null(int row, int column) const { return PQgetisnull(result_.get(), row, column) != 0; }
  std::string text(int row, int column) const { return PQgetvalue(result_.get(), row, column); }
  std::optional<std::string> optional_text(int row, int column) const;
  long long affected() const;
  const PGresult* raw() const { return result_.get(); }

 private:
  std::unique_ptr<PGresult, decltype(&PQclear)> result_;
};

class Connection {
 public:
  explicit Connection(const std::string& conninfo);
  Result exec(const std::string& sql, const Params& params = {});
  // Sends all queries in one round trip (libpq pipeline mode) and answers the last one's result.
  // The first failure is thrown as exec() would; the queries after it do not run.
  Result exec_pipelined(const std::vector<Query>& queries);
  bool healthy() const { return PQstatus(conn_.get()) == CONNECTION_OK; }
  bool idle() const { return PQtransactionStatus(conn_.get()) == PQTRANS_IDLE; }
  void reset();

 private:
  std::unique_ptr<PGconn, decltype(&PQfinish)> conn_;
};

class Pool;

// A borrowed connection; goes back to the pool (rolled back if a transaction was left open).
class Lease {
 public:
  Lease(Pool& pool, std::unique_ptr<Connection> connection) : pool_(&pool), connection_(std::move(connection)) {}
  Lease(Lease&&) = default;
  Lease& operator=(Lease&&) = default;
  ~Lease();
  Connection& operator*() { return *connection_; }
  Connection* operator->() { return connection_.get(); }

 private:
  Pool* pool_;
  std::unique_ptr<Connection> connection_;
};

class Pool {
 public:
  Pool(std::string conninfo, std::size_t size);
  Lease acquire();

 private:
  friend class Lease;
  void give_back(std::unique_ptr<Connection> connection);

  std::string conninfo_;
  std::mutex mutex_;
  std::condition_variable available_;
  std::vector<std::unique_ptr<Connection>> idle_;
  std::size_t open_ = 0;
  std::size_t size_;
};

// A transaction run with the rights of the caller: the role and the JWT claims that auth.uid(),
// auth.role(), auth.jwt() and the row rules read.
class CallerTransaction {
 public:
  CallerTransaction(Pool& pool, std::string role, std::string claims_json);
  ~CallerTransaction();
  // The first statement goes out together with the transaction's opening (one round trip).
  Result exec(const std::string& sql, const Params& params = {});
  void commit();

 private:
  Lease lease_;
  std::string role_;
  std::string claims_;
  bool started_ = false;
  bool done_ = false;
};

}  // namespace plova::db
