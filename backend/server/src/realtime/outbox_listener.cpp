/*
 * Runs a background thread that forwards outbox rows to the deliver callback. It connects with
 * libpq, listens on realtime_outbox and drains realtime.take_outbox in batches of up to 500. It
 * then waits up to one second for a notification before draining again. After a failed connect or
 * query it drops the connection and retries about a second later. The destructor sets stop_ and
 * joins, so it may wait for the current poll or batch.
 */
#include "realtime/outbox_listener.hpp"

#include <libpq-fe.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <memory>
#include <vector>

namespace plova::realtime {

namespace {
using PgConn = std::unique_ptr<PGconn, decltype(&PQfinish)>;
using PgResult = std::unique_ptr<PGresult, decltype(&PQclear)>;

bool command_ok(PGconn* conn, const char* sql) {
  PgResult result(PQexec(conn, sql), &PQclear);
  auto status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
  return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

struct Row {
  long long id;
  OutboxEvent event;
};

// Takes one batch; false when the connection failed.
bool take_batch(PGconn* conn, std::vector<Row>& rows) {
  rows.clear();
  // The payload comes as text and is parsed here; invalid or null JSON becomes an empty object.
  PgResult result(PQexec(conn, "select id, topic, event, payload::text, private from realtime.take_outbox(500)"), &PQclear);
  if (!result || PQresultStatus(result.get()) != PGRES_TUPLES_OK) {
    std::cerr << "realtime outbox: " << PQerrorMessage(conn) << std::endl;
    return false;
  }
  for (int i = 0; i < PQntuples(result.get()); ++i) {
    Row row;
    row.id = std::stoll(PQgetvalue(result.get(), i, 0));
    row.event.topic = PQgetvalue(result.get(), i, 1);
    // A null event becomes an empty string.
    row.event.event = PQgetisnull(result.get(), i, 2) ? "" : PQgetvalue(result.get(), i, 2);
    row.event.payload = nlohmann::json::parse(PQgetvalue(result.get(), i, 3), nullptr, false);
    if (row.event.payload.is_discarded() || row.event.payload.is_null()) row.event.payload = nlohmann::json::object();
    row.event.is_private = std::string(PQgetvalue(result.get(), i, 4)) == "t";
    rows.push_back(std::move(row));
  }
  // Sorting by id delivers each batch in id order.
  std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.id < b.id; });
  return true;
}
}  // namespace

OutboxListener::OutboxListener(std::string conninfo, Deliver deliver)
    : conninfo_(std::move(conninfo)), deliver_(std::move(deliver)), thread_([this] { run(); }) {}

OutboxListener::~OutboxListener() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

void OutboxListener::run() {
  std::vector<Row> rows;
  while (!stop_) {
    PgConn conn(PQconnectdb(conninfo_.c_str()), &PQfinish);
    if (!conn || PQstatus(conn.get()) != CONNECTION_OK || !command_ok(conn.get(), "listen realtime_outbox")) {
      std::cerr << "realtime outbox: cannot listen: " << (conn ? PQerrorMessage(conn.get()) : "no memory") << std::endl;
      // Sleeps in 100 ms steps, so a stop during the one-second back-off is noticed quickly.
      for (int i = 0; i < 10 && !stop_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      continue;
    }
    bool healthy = true;
    while (healthy && !stop_) {
      // Drain everything committed so far, batch by batch.
      do {
        healthy = take_batch(conn.get(), rows);
        for (const auto& row : rows) deliver_(row.event);
      } while (healthy && rows.size() == 500);
      if (!healthy) break;
      pollfd fd{PQsocket(conn.get()), POLLIN, 0};
      // The one-second timeout starts another drain even without a notification, so a missed one
      // delays delivery by about a second.
      int ready = poll(&fd, 1, 1000);
      if (ready < 0) continue;
      if (!PQconsumeInput(conn.get())) {
        healthy = false;
        break;
      }
      while (PGnotify* note = PQnotifies(conn.get())) PQfreemem(note);
    }
  }
}

}  // namespace plova::realtime
