#include "linux/services/secret_store.hpp"

#include <libsecret/secret.h>

#include <string>

#include "core/app_identity.hpp"
#include "linux/gobject_ptr.hpp"

namespace plova::linux_host {
namespace {

// Matched by attributes only, not by schema name, so an entry made by another tool with the
// same service and account (secret-tool, a keyring manager) is the same entry.
const SecretSchema* schema() {
  static const SecretSchema value = {
      "com.quorlbyzeph.messenger.SavedLogin",
      SECRET_SCHEMA_DONT_MATCH_NAME,
      {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"account", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &value;
}

const std::string& service() {
  static const std::string value(kAppIdentifier);
  return value;
}
const std::string& account() {
  static const std::string value(kSavedLoginAccount);
  return value;
}

// Whether a Secret Service answers on the session bus at all (starting one if the bus can).
bool store_reachable() {
  GError* raw = nullptr;
  GObjectPtr<SecretService> service_proxy(secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &raw));
  GErrorPtr error(raw);
  return service_proxy && !error;
}

}  // namespace

CredentialStore::WriteResult SecretServiceStore::write_secret(const std::string& secret) {
  if (!store_reachable()) return {Outcome::Unavailable, {}};
  const std::string label = std::string(kProductName) + " sign-in";
  GError* raw = nullptr;
  const bool stored = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(),
                                                 nullptr, &raw, "service", service().c_str(), "account",
                                                 account().c_str(), nullptr);
  GErrorPtr error(raw);
  if (stored) return {};
  // The store's own text; it names what failed, never the secret.
  return {Outcome::Refused, error && error->message ? error->message : ""};
}

std::optional<std::string> SecretServiceStore::read_secret() {
  if (!store_reachable()) return std::nullopt;
  GError* raw = nullptr;
  gchar* secret = secret_password_lookup_sync(schema(), nullptr, &raw, "service", service().c_str(), "account",
                                              account().c_str(), nullptr);
  GErrorPtr error(raw);
  if (!secret) return std::nullopt;
  std::string out(secret);
  secret_password_free(secret);  // wipes the copy in memory
  return out;
}

void SecretServiceStore::delete_secret() {
  if (!store_reachable()) return;
  GError* raw = nullptr;
  secret_password_clear_sync(schema(), nullptr, &raw, "service", service().c_str(), "account", account().c_str(),
                             nullptr);
  GErrorPtr error(raw);
}

}  // namespace plova::linux_host
