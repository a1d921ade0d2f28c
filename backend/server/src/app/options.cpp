/*
 * Turns the argument list into Options; the list must begin at the first option, because elements
 * are read in pairs of name then value. Numeric options go through a range check, and the required
 * options are checked only once every pair has been read. The public URL and two allowed origins
 * are added last, so they use the final --port wherever it appeared.
 */
#include "app/options.hpp"

#include <stdexcept>

namespace plova::app {

const char* const kUsage =
    "usage: plova-backend --tls-cert FILE --tls-key FILE --db CONNINFO --jwt-secret-file FILE\n"
    "                     --publishable-key-file FILE [--port N] [--address IP] [--app-root DIR]\n"
    "                     [--public-url URL] [--allow-origin ORIGIN]... [--workers N] [--db-pool-size N]\n"
    "                     [--storage-root DIR] [--test-controls on]\n";

namespace {
// Accepts only a whole decimal value from 1 to max. A stoul failure, whether a non-number or out
// of range, is folded into the same error by zeroing used. Example: "80x" stops after 2 characters
// and is refused, "0" is refused, and "65536" with max 65535 is refused.
unsigned number(const std::string& name, const std::string& text, unsigned max) {
  std::size_t used = 0;
  unsigned long value = 0;
  try {
    value = std::stoul(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used != text.size() || value == 0 || value > max) throw std::invalid_argument(name + " needs a number from 1 to " + std::to_string(max));
  return unsigned(value);
}
}  // namespace

Options parse_options(const std::vector<std::string>& args) {
  Options o;
  // A repeated scalar option keeps its last value, while each --allow-origin adds one more entry.
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& name = args[i];
    // A name with no value after it, such as a trailing "--port", is refused here.
    if (i + 1 >= args.size()) throw std::invalid_argument(name + " needs a value");
    const std::string& value = args[++i];
    if (name == "--address") o.address = value;
    else if (name == "--port") o.port = static_cast<unsigned short>(number(name, value, 65535));
    else if (name == "--tls-cert") o.tls_cert = value;
    else if (name == "--tls-key") o.tls_key = value;
    else if (name == "--db") o.db = value;
    else if (name == "--jwt-secret-file") o.jwt_secret_file = value;
    else if (name == "--publishable-key-file") o.publishable_key_file = value;
    else if (name == "--app-root") o.app_root = value;
    else if (name == "--public-url") o.public_url = value;
    else if (name == "--allow-origin") o.allowed_origins.push_back(value);
    else if (name == "--workers") o.workers = number(name, value, 256);
    else if (name == "--db-pool-size") o.db_pool_size = number(name, value, 90);
    else if (name == "--storage-root") o.storage_root = value;
    else if (name == "--test-controls") o.test_controls = value == "on";
    else throw std::invalid_argument("unknown option " + name);
  }
  if (o.tls_cert.empty() || o.tls_key.empty() || o.db.empty() || o.jwt_secret_file.empty() ||
      o.publishable_key_file.empty()) {
    throw std::invalid_argument("missing a required option");
  }
  if (o.public_url.empty()) o.public_url = "https://127.0.0.1:" + std::to_string(o.port);
  o.allowed_origins.push_back(o.public_url);
  o.allowed_origins.push_back("https://localhost:" + std::to_string(o.port));
  return o;
}

}  // namespace plova::app
