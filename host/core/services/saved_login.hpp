#pragma once
// The remembered sign-in: one entry in the desktop's password store whose secret is the compact
// JSON text {"email":"…","password":"…"}. Only the main window may store, read or delete it.
// The password is a secret: nothing here logs it or puts it in an error text.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/commands/command_registry.hpp"

namespace plova {

inline constexpr std::size_t kMaxSavedEmailBytes = 320;
inline constexpr std::size_t kMaxSavedPasswordBytes = 1024;
// The entry's account; its service is the application identifier.
inline constexpr std::string_view kSavedLoginAccount = "sign-in";

inline constexpr std::string_view kNotAllowedHere = "Not allowed here.";
inline constexpr std::string_view kNothingToSave = "Nothing to save.";
inline constexpr std::string_view kPasswordStoreUnavailable = "The password store isn't available.";

struct SavedLogin {
  std::string email;
  std::string password;
  bool operator==(const SavedLogin&) const = default;
};

// Both values present and within their byte limits.
bool saved_login_fits(const SavedLogin& login);
// Compact JSON, `email` first, `password` second.
std::string serialize_saved_login(const SavedLogin& login);
// The record, or nothing when the text is not a JSON object with string `email` and `password`.
std::optional<SavedLogin> parse_saved_login(std::string_view text);

class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  enum class Outcome { Done, Unavailable, Refused };
  struct WriteResult {
    Outcome outcome = Outcome::Done;
    std::string error;  // the store's own text when refused
  };
  virtual WriteResult write_secret(const std::string& secret) = 0;
  // Nothing when the store is unavailable, holds no entry, or refuses.
  virtual std::optional<std::string> read_secret() = 0;
  // Failures and a missing entry are ignored.
  virtual void delete_secret() = 0;
};

void bind_saved_login_commands(CommandRegistry& registry, CredentialStore& store);

}  // namespace plova
