#pragma once
// The server's command line.
#include <string>
#include <vector>

namespace plova::app {

struct Options {
  std::string address = "127.0.0.1";
  unsigned short port = 54321;
  std::string tls_cert;
  std::string tls_key;
  std::string db;  // libpq connection string (a passfile= entry holds the password)
  std::string jwt_secret_file;
  std::string publishable_key_file;
  std::string app_root;
  std::string public_url;  // default https://127.0.0.1:<port>
  std::vector<std::string> allowed_origins{"plova://app"};
  unsigned workers = 16;
  unsigned db_pool_size = 16;
  std::string storage_root;  // object bytes live below this folder
  bool test_controls = false;  // test-only endpoints (dropping every realtime socket)
};

extern const char* const kUsage;

// Throws std::invalid_argument with a readable message.
Options parse_options(const std::vector<std::string>& args);

}  // namespace plova::app
