/*
 * Keeps one sign-in record in a CredentialStore and exposes three commands for it, each honoured
 * only for the caller labelled "main". save_login checks the values, serializes them to JSON and
 * writes the secret. saved_login reads the secret back and parses it, and forget_login deletes it.
 * Any other caller gets an error from save_login but a silent null from the other two.
 */
#include "core/services/saved_login.hpp"

#include <nlohmann/json.hpp>

#include "core/host_error.hpp"

namespace plova {
namespace {

constexpr std::string_view kMainLabel = "main";

}  // namespace

bool saved_login_fits(const SavedLogin& login) {
  // The limits count bytes, not characters, so a 1025-byte password or an empty email makes this
  // false.
  return !login.email.empty() && login.email.size() <= kMaxSavedEmailBytes && !login.password.empty() &&
         login.password.size() <= kMaxSavedPasswordBytes;
}

std::string serialize_saved_login(const SavedLogin& login) {
  // ordered_json keeps the members in the order written, whatever their names.
  nlohmann::ordered_json record;
  record["email"] = login.email;
  record["password"] = login.password;
  return record.dump();
}

std::optional<SavedLogin> parse_saved_login(std::string_view text) {
  // With exceptions off, malformed text yields a discarded value, which is not an object, so it
  // ends in nothing on the next line.
  const auto value = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!value.is_object()) return std::nullopt;
  const auto email = value.find("email");
  const auto password = value.find("password");
  if (email == value.end() || password == value.end() || !email->is_string() || !password->is_string())
    return std::nullopt;
  // Members other than email and password are ignored, so {"email":"a","password":"b","x":1} still
  // parses.
  return SavedLogin{email->get<std::string>(), password->get<std::string>()};
}

void bind_saved_login_commands(CommandRegistry& registry, CredentialStore& store) {
  registry.bind_sync("save_login", [&store](const CommandCall& call) -> nlohmann::json {
    if (call.caller != kMainLabel) throw HostError(std::string(kNotAllowedHere));
    SavedLogin login{call.args.at("email").get<std::string>(), call.args.at("password").get<std::string>()};
    if (!saved_login_fits(login)) throw HostError(std::string(kNothingToSave));
    const auto result = store.write_secret(serialize_saved_login(login));
    switch (result.outcome) {
      case CredentialStore::Outcome::Done: return nullptr;
      case CredentialStore::Outcome::Unavailable: throw HostError(std::string(kPasswordStoreUnavailable));
      case CredentialStore::Outcome::Refused: break;
    }
    // Only Refused reaches here; when the store gave no text of its own, the unavailable message
    // is used instead.
    throw HostError(result.error.empty() ? std::string(kPasswordStoreUnavailable) : result.error);
  });
  registry.bind_sync("saved_login", [&store](const CommandCall& call) -> nlohmann::json {
    if (call.caller != kMainLabel) return nullptr;
    const auto secret = store.read_secret();
    if (!secret) return nullptr;
    // An entry that is not the record stays where it is; the user may have put it there.
    const auto login = parse_saved_login(*secret);
    if (!login) return nullptr;
    return nlohmann::json{{"email", login->email}, {"password", login->password}};
  });
  registry.bind_sync("forget_login", [&store](const CommandCall& call) -> nlohmann::json {
    if (call.caller == kMainLabel) store.delete_secret();
    return nullptr;
  });
}

}  // namespace plova
