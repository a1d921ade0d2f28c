#pragma once
// HTTPS front end: accepts TLS connections on loopback, reads HTTP/1.1 requests (keep-alive) and
// hands each to the router on a worker pool, so blocking database work never stalls the sockets.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "http/router.hpp"

namespace plova::http {

struct ServerSettings {
  std::string address = "127.0.0.1";
  unsigned short port = 54321;
  std::string certificate_file;
  std::string private_key_file;
  unsigned io_threads = 2;
  unsigned worker_threads = 16;
  std::size_t body_limit = 16 * 1024 * 1024;
  // Requests whose body is streamed to a file in `spool_dir` instead of memory (large uploads);
  // the module finds the file in RequestContext::body_file. Beyond `spool_limit` bytes: 413.
  std::function<bool(const boost::beast::http::request_header<>&)> spools_body;
  std::string spool_dir;
  std::uint64_t spool_limit = 0;
};

// Runs until SIGINT or SIGTERM.
void run_server(const ServerSettings& settings, const Router& router);

}  // namespace plova::http
