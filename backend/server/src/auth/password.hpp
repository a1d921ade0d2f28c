#pragma once
// Password hashing with libsodium's argon2id (salted, deliberately slow).
#include <string>
#include <string_view>

namespace plova::auth {

std::string hash_password(std::string_view password);
bool verify_password(std::string_view password, const std::string& stored_hash);
// Spends the time of one verification, so an unknown e-mail answers as slowly as a wrong password.
void burn_password_check(std::string_view password);

}  // namespace plova::auth
