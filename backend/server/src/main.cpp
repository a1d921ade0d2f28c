// plova-backend: the local stand-in for the hosted backend (auth, REST, the web client's files),
// served over HTTPS on loopback. Every service is a module mounted on the router below.
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/options.hpp"
#include "app/static_module.hpp"
#include "auth/auth_module.hpp"
#include "db/pg.hpp"
#include "http/router.hpp"
#include "http/server.hpp"
#include "realtime/realtime_service.hpp"
#include "rest/rest_module.hpp"
#include "storage/image_transform.hpp"
#include "storage/storage_module.hpp"

namespace {
// Reads only the first line and drops trailing carriage returns and spaces, so a file saved with
// CRLF or a trailing space gives the same key; an unreadable file or an empty result throws
// invalid_argument.
std::string read_secret(const std::string& file) {
  std::ifstream in(file);
  if (!in) throw std::invalid_argument("cannot read " + file);
  std::string text;
  std::getline(in, text);
  while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) text.pop_back();
  if (text.empty()) throw std::invalid_argument(file + " is empty");
  return text;
}
}  // namespace

// Exits with 2 and the usage text when options or secrets are bad, 1 when setup or serving throws,
// and 0 after run_server returns on a signal.
int main(int argc, char** argv) {
  using namespace plova;
  app::Options options;
  std::string jwt_secret;
  std::string publishable_key;
  try {
    options = app::parse_options(std::vector<std::string>(argv + 1, argv + argc));
    jwt_secret = read_secret(options.jwt_secret_file);
    publishable_key = read_secret(options.publishable_key_file);
  } catch (const std::exception& e) {
    std::cerr << "plova-backend: " << e.what() << "\n" << app::kUsage;
    return 2;
  }
  try {
    db::Pool pool(options.db, options.db_pool_size);
    // The router checks the publishable key and verifies tokens with the same secrets handed to
    // the modules below.
    http::Router router({publishable_key, jwt_secret, CorsPolicy(options.allowed_origins)});
    router.mount("/health", std::make_shared<app::HealthModule>(pool));
    router.mount("/auth/v1", std::make_shared<auth::AuthModule>(
                                 pool, auth::AuthSettings{jwt_secret, options.public_url + "/auth/v1"}));
    router.mount("/rest/v1", std::make_shared<rest::RestModule>(pool));
    auto realtime = std::make_shared<realtime::RealtimeService>(
        pool, realtime::RealtimeSettings{publishable_key, jwt_secret, options.db, options.test_controls});
    // The realtime service is mounted twice: its HTTP routes here, and WebSocket upgrades at
    // /realtime/v1/websocket below. The lambda's shared_ptr keeps it alive as long as the router,
    // and the remote address is not passed on.
    router.mount("/realtime/v1", realtime);
    router.mount_upgrade("/realtime/v1/websocket", [realtime](http::TlsStream stream, http::HttpRequest request, std::string) {
      realtime->take(std::move(stream), std::move(request));
    });
    storage::start_image_library(argv[0]);
    auto storage_module = std::make_shared<storage::StorageModule>(
        pool, storage::StorageSettings{options.storage_root.empty() ? "storage" : options.storage_root, jwt_secret});
    router.mount("/storage/v1", storage_module);
    // Each LinkRoute is a longer prefix under /storage/v1, mounted without the publishable-key
    // check and sharing the one storage module.
    for (const char* route : storage::LinkRoute::kRoutes) {
      router.mount(std::string("/storage/v1") + route, std::make_shared<storage::LinkRoute>(storage_module, route), false);
    }
    // The web client's files are served only when app_root is set.
    if (!options.app_root.empty()) router.mount("/app", std::make_shared<app::StaticModule>(options.app_root), false);

    http::ServerSettings server;
    server.address = options.address;
    server.port = options.port;
    server.certificate_file = options.tls_cert;
    server.private_key_file = options.tls_key;
    server.worker_threads = options.workers;
    // Uploads stream to disk: 200 MB per object plus room for the multipart framing around it.
    server.spools_body = &storage::StorageModule::spools;
    server.spool_dir = storage_module->spool_dir();
    // 200 * 1048576 + 1048576 = 210763776 bytes; a spooled body beyond that gets 413.
    server.spool_limit = 200ull * 1024 * 1024 + 1024 * 1024;
    http::run_server(server, router);
  } catch (const std::exception& e) {
    std::cerr << "plova-backend: " << e.what() << std::endl;
    return 1;
  }
  return 0;
}
