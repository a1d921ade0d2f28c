/*
 * Wraps libsodium's argon2id string hashes: hashing, verification, and one throwaway verification
 * against a fixed dummy hash.
 */
#include "auth/password.hpp"

#include <sodium.h>

#include <stdexcept>

namespace plova::auth {

namespace {
void ensure_sodium() {
  // sodium_init runs once, on the first call, and its result is kept in a function-local static.
  static const bool ready = sodium_init() >= 0;
  if (!ready) throw std::runtime_error("libsodium failed to initialise");
}
}  // namespace

std::string hash_password(std::string_view password) {
  ensure_sodium();
  char out[crypto_pwhash_STRBYTES];
  // The encoded output carries its own salt and cost parameters.
  if (crypto_pwhash_str_alg(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                            crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0) {
    throw std::runtime_error("password hashing ran out of memory");
  }
  return out;
}

bool verify_password(std::string_view password, const std::string& stored_hash) {
  ensure_sodium();
  return crypto_pwhash_str_verify(stored_hash.c_str(), password.data(), password.size()) == 0;
}

void burn_password_check(std::string_view password) {
  // The dummy is hashed only once, on the first call.
  static const std::string dummy = hash_password("plova-timing-equaliser");
  (void)verify_password(password, dummy);
}

}  // namespace plova::auth
