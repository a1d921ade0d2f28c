/*
 * Implements GoTrue-style auth endpoints over tables in the auth schema. handle wraps route,
 * turning each ApiError into its JSON body and adding the API version header to every answer that
 * comes back. Sign-up and password sign-in both end in open_session, which inserts a session row
 * and a hashed refresh token and then builds the answer through session_json; refresh_grant
 * rotates that token within the same session. Endpoints that need a caller check the bearer token
 * with require_user, and most of them then confirm through user_with_session that the token's
 * session row still exists. Database work runs in transactions under kAuthRole, and failed
 * password sign-ins feed the shared LoginThrottle.
 */
#include "auth/auth_module.hpp"

#include <openssl/rand.h>
#include <openssl/sha.h>

#include <algorithm>
#include <chrono>
#include <iostream>

#include "auth/password.hpp"
#include "core/api_error.hpp"
#include "core/base64url.hpp"
#include "core/jwt.hpp"

namespace plova::auth {

namespace {

// handle adds this header to every answer it returns, error answers included.
constexpr const char* kApiVersionHeader = "X-Supabase-Api-Version";
constexpr const char* kApiVersion = "2024-01-01";
// Account work runs with the rights of the auth service's own role, not the caller's.
constexpr const char* kAuthRole = "supabase_auth_admin";
// Caps passwords in bytes, so argon2 is never fed an arbitrarily long input; sign-in refuses
// longer passwords with the ordinary credentials error.
constexpr std::size_t kMaxPasswordLength = 1024;

// The user record as the auth client reads it.
constexpr const char* kUserJson = R"SQL(
select json_build_object(
  'id', u.id, 'aud', u.aud, 'role', u.role, 'email', u.email,
  'email_confirmed_at', u.email_confirmed_at, 'phone', '', 'confirmed_at', u.email_confirmed_at,
  'last_sign_in_at', u.last_sign_in_at,
  'app_metadata', u.raw_app_meta_data, 'user_metadata', u.raw_user_meta_data,
  'identities', coalesce((select json_agg(json_build_object(
      'identity_id', i.id, 'id', i.provider_id, 'user_id', i.user_id, 'identity_data', i.identity_data,
      'provider', i.provider, 'last_sign_in_at', i.last_sign_in_at, 'created_at', i.created_at,
      'updated_at', i.updated_at, 'email', i.email)) from auth.identities i where i.user_id = u.id), '[]'::json),
  'created_at', u.created_at, 'updated_at', u.updated_at, 'is_anonymous', u.is_anonymous)::text
from auth.users u where u.id = $1
)SQL";

// Wall-clock seconds since the epoch, the unit used for the iat and exp claims.
long long now_seconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// 32 bytes from OpenSSL's generator, encoded as base64url. A generator failure throws instead of
// returning a weak token.
std::string random_token() {
  unsigned char bytes[32];
  if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no random bytes");
  return base64url_encode(std::string_view(reinterpret_cast<char*>(bytes), sizeof bytes));
}

// Lower-case hex of the SHA-256 digest, always 64 characters, with each byte written as its high
// nibble then its low one. Refresh tokens are stored and looked up only in this form.
std::string sha256_hex(std::string_view text) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned char b : digest) {
    out += hex[b >> 4];
    out += hex[b & 15];
  }
  return out;
}

std::string normalise_email(const nlohmann::json& body) {
  std::string email = body.contains("email") && body["email"].is_string() ? body["email"].get<std::string>() : "";
  auto not_blank = [](unsigned char c) { return !std::isspace(c); };
  email.erase(email.begin(), std::find_if(email.begin(), email.end(), not_blank));
  email.erase(std::find_if(email.rbegin(), email.rend(), not_blank).base(), email.end());
  std::transform(email.begin(), email.end(), email.begin(), [](unsigned char c) { return std::tolower(c); });
  return email;
}

bool plausible_email(const std::string& email) {
  if (email.size() < 3 || email.size() > 255) return false;
  auto at = email.find('@');
  if (at == std::string::npos || at == 0 || email.find('@', at + 1) != std::string::npos) return false;
  auto dot = email.find('.', at);
  if (dot == std::string::npos || dot == at + 1 || dot + 1 >= email.size()) return false;
  return std::none_of(email.begin(), email.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7f; });
}

// A missing or non-string password becomes "", which callers treat as absent.
std::string password_of(const nlohmann::json& body) {
  return body.contains("password") && body["password"].is_string() ? body["password"].get<std::string>() : "";
}

// One answer serves both unknown addresses and wrong passwords, so sign-in does not reveal which
// addresses have accounts.
ApiError invalid_credentials() { return ApiError::auth(400, "invalid_credentials", "Invalid login credentials"); }

// An empty body counts as {}. Malformed JSON, or a non-object such as [1], becomes a 400 instead
// of an exception.
nlohmann::json parse_body(const http::RequestContext& ctx) {
  const std::string& text = ctx.request.body();
  if (text.empty()) return nlohmann::json::object();
  auto body = nlohmann::json::parse(text, nullptr, false);
  if (body.is_discarded() || !body.is_object()) {
    throw ApiError::auth(400, "bad_json", "Could not parse request body as JSON");
  }
  return body;
}

}  // namespace

// throttle_ reads settings_ after the move, which works because settings_ is declared before
// throttle_ in the class.
AuthModule::AuthModule(db::Pool& pool, AuthSettings settings)
    : pool_(pool),
      settings_(std::move(settings)),
      throttle_(settings_.max_failed_logins, settings_.failed_login_window) {}

// Only ApiError is converted here; any other exception leaves this method without the version
// header.
http::Response AuthModule::handle(http::RequestContext& ctx) {
  http::Response response;
  try {
    response = route(ctx);
  } catch (const ApiError& e) {
    response = http::Response::json(e.status(), e.body());
  }
  response.headers.emplace_back(kApiVersionHeader, kApiVersion);
  return response;
}

http::Response AuthModule::route(http::RequestContext& ctx) {
  using boost::beast::http::verb;
  verb method = ctx.request.method();
  if (ctx.path == "/health" && method == verb::get) {
    return http::Response::json(200, {{"name", "GoTrue"}, {"version", "plova-local"}, {"description", "local auth"}});
  }
  if (ctx.path == "/settings" && method == verb::get) {
    return http::Response::json(200, {{"external", {{"email", true}, {"phone", false}}},
                                      {"disable_signup", false},
                                      {"mailer_autoconfirm", true},
                                      {"phone_autoconfirm", false}});
  }
  if (ctx.path == "/signup" && method == verb::post) return sign_up(parse_body(ctx));
  // The grant type comes from the query string, while the credentials come from the body.
  if (ctx.path == "/token" && method == verb::post) {
    auto grant = query_value(ctx.query, "grant_type").value_or("");
    if (grant == "password") return password_grant(parse_body(ctx));
    if (grant == "refresh_token") return refresh_grant(parse_body(ctx));
    throw ApiError::auth(400, "validation_failed", "unsupported_grant_type");
  }
  if (ctx.path == "/user" && method == verb::get) return get_user(ctx);
  if (ctx.path == "/user" && method == verb::put) return update_user(ctx, parse_body(ctx));
  if (ctx.path == "/logout" && method == verb::post) return logout(ctx);
  if (ctx.path == "/recover" && method == verb::post) return recover(parse_body(ctx));
  // Any path and method not matched above, e.g. DELETE /user, is a 404.
  throw ApiError::auth(404, "not_found", "Not found");
}

// Length is counted in bytes, and the upper limit is checked first. A short password adds a
// weak_password.reasons list to the error body.
void check_new_password(const std::string& password, std::size_t min_length) {
  if (password.size() > kMaxPasswordLength) {
    throw ApiError::auth(422, "validation_failed", "Password is too long");
  }
  if (password.size() < min_length) {
    ApiError error = ApiError::auth(422, "weak_password",
                                    "Password should be at least " + std::to_string(min_length) + " characters.");
    error.body()["weak_password"] = {{"reasons", {"length"}}};
    throw error;
  }
}

// Signs an access token that expires access_token_seconds from now and wraps it with the refresh
// token and the user. Example: now 1000 with 3600 gives exp and expires_at 4600 and expires_in
// 3600. user must have an "id", or at() throws.
nlohmann::json AuthModule::session_json(const nlohmann::json& user, const std::string& session_id,
                                        const std::string& refresh_token, const std::string& method) {
  long long now = now_seconds();
  long long expires_at = now + settings_.access_token_seconds;
  nlohmann::json claims = {
      {"iss", settings_.issuer},
      {"sub", user.at("id")},
      {"aud", "authenticated"},
      {"exp", expires_at},
      {"iat", now},
      {"email", user.value("email", "")},
      {"phone", ""},
      {"app_metadata", user.value("app_metadata", nlohmann::json::object())},
      {"user_metadata", user.value("user_metadata", nlohmann::json::object())},
      {"role", "authenticated"},
      {"aal", "aal1"},
      {"amr", nlohmann::json::array({{{"method", method}, {"timestamp", now}}})},
      {"session_id", session_id},
      {"is_anonymous", false},
  };
  return {{"access_token", jwt_sign_hs256(claims, settings_.jwt_secret)},
          {"token_type", "bearer"},
          {"expires_in", settings_.access_token_seconds},
          {"expires_at", expires_at},
          {"refresh_token", refresh_token},
          {"user", user}};
}

// The raw refresh token leaves only in the returned JSON; the table keeps its digest. The user
// JSON is read after the inserts, inside the same transaction.
nlohmann::json AuthModule::open_session(db::CallerTransaction& tx, const std::string& user_id, const std::string& method) {
  std::string session_id =
      tx.exec("insert into auth.sessions (user_id) values ($1) returning id", {user_id}).text(0, 0);
  std::string refresh = random_token();
  tx.exec("insert into auth.refresh_tokens (token_hash, user_id, session_id) values ($1, $2, $3)",
          {sha256_hex(refresh), user_id, session_id});
  auto user = nlohmann::json::parse(tx.exec(kUserJson, {user_id}).text(0, 0));
  return session_json(user, session_id, refresh, method);
}

http::Response AuthModule::sign_up(const nlohmann::json& body) {
  std::string email = normalise_email(body);
  std::string password = password_of(body);
  if (email.empty()) throw ApiError::auth(422, "validation_failed", "To signup, please provide your email");
  if (!plausible_email(email)) {
    throw ApiError::auth(400, "validation_failed", "Unable to validate email address: invalid format");
  }
  if (password.empty()) throw ApiError::auth(422, "validation_failed", "Signup requires a valid password");
  check_new_password(password, settings_.min_password_length);
  // A non-object "data" is ignored, and the serialised metadata may be at most 16 KiB.
  nlohmann::json metadata = body.contains("data") && body["data"].is_object() ? body["data"] : nlohmann::json::object();
  if (metadata.dump().size() > 16 * 1024) throw ApiError::auth(422, "validation_failed", "User metadata is too large");

  // Hashing runs before the transaction opens, so the slow argon2 step does not hold a pooled
  // connection.
  std::string hash = hash_password(password);
  db::CallerTransaction tx(pool_, kAuthRole, "{}");
  // Any conflict makes the insert return no row, which is taken below to mean the address is
  // already registered.
  auto inserted = tx.exec(
      "insert into auth.users (aud, role, email, encrypted_password, email_confirmed_at, raw_app_meta_data, "
      "raw_user_meta_data, last_sign_in_at) values ('authenticated', 'authenticated', $1, $2, now(), "
      "'{\"provider\":\"email\",\"providers\":[\"email\"]}', $3::jsonb, now()) on conflict do nothing returning id",
      {email, hash, metadata.dump()});
  if (inserted.rows() == 0) {
    // The address already has an account. Answer as the hosted service does with confirmations on:
    // a user-shaped object with no identities and no session, so the address is not confirmed to exist.
    auto fake_id = tx.exec("select gen_random_uuid()::text, to_json(now())#>>'{}'");
    tx.commit();
    return http::Response::json(200, {{"id", fake_id.text(0, 0)},
                                      {"aud", "authenticated"},
                                      {"role", "authenticated"},
                                      {"email", email},
                                      {"phone", ""},
                                      {"confirmation_sent_at", fake_id.text(0, 1)},
                                      {"app_metadata", {{"provider", "email"}, {"providers", {"email"}}}},
                                      {"user_metadata", metadata},
                                      {"identities", nlohmann::json::array()},
                                      {"created_at", fake_id.text(0, 1)},
                                      {"updated_at", fake_id.text(0, 1)},
                                      {"is_anonymous", false}});
  }
  std::string user_id = inserted.text(0, 0);
  // The email identity uses the new user id as its provider id, cast to text for one column and to
  // uuid for the other.
  tx.exec(
      "insert into auth.identities (provider_id, user_id, identity_data, provider, last_sign_in_at) "
      "values ($1::text, $1::text::uuid, jsonb_build_object('sub', $1::text, 'email', $2::text, 'email_verified', true, "
      "'phone_verified', false), 'email', now())",
      {user_id, email});
  auto session = open_session(tx, user_id, "password");
  tx.commit();
  return http::Response::json(200, session);
}

http::Response AuthModule::password_grant(const nlohmann::json& body) {
  std::string email = normalise_email(body);
  std::string password = password_of(body);
  // A malformed request gets the same credentials error as a wrong password.
  if (email.empty() || password.empty()) throw invalid_credentials();
  if (password.size() > kMaxPasswordLength) throw invalid_credentials();
  // The throttle is consulted before any database or hashing work, so a blocked address costs
  // neither.
  auto now = LoginThrottle::Clock::now();
  if (throttle_.blocked(email, now)) {
    throw ApiError::auth(429, "over_request_rate_limit", "Request rate limit reached");
  }
  std::optional<std::string> user_id;
  std::string stored_hash;
  {
    db::CallerTransaction tx(pool_, kAuthRole, "{}");
    auto found = tx.exec("select id, encrypted_password from auth.users where lower(email) = $1 and deleted_at is null",
                         {email});
    // Only a single matching row with a non-null hash counts as a known user; any other result
    // takes the dummy check below.
    if (found.rows() == 1 && !found.is_null(0, 1)) {
      user_id = found.text(0, 0);
      stored_hash = found.text(0, 1);
    }
    tx.commit();
  }
  bool ok = false;
  // Both branches spend one argon2 verification, so timing does not separate unknown addresses
  // from wrong passwords.
  if (user_id) ok = verify_password(password, stored_hash);
  else burn_password_check(password);
  if (!ok) {
    throttle_.record_failure(email, now);
    throw invalid_credentials();
  }
  throttle_.record_success(email);
  // A second transaction records the sign-in and opens the session; the verification above ran
  // with no transaction open.
  db::CallerTransaction tx(pool_, kAuthRole, "{}");
  tx.exec("update auth.users set last_sign_in_at = now(), updated_at = now() where id = $1", {*user_id});
  tx.exec("update auth.identities set last_sign_in_at = now() where user_id = $1", {*user_id});
  auto session = open_session(tx, *user_id, "password");
  tx.commit();
  return http::Response::json(200, session);
}

http::Response AuthModule::refresh_grant(const nlohmann::json& body) {
  std::string token =
      body.contains("refresh_token") && body["refresh_token"].is_string() ? body["refresh_token"].get<std::string>() : "";
  // Empty or over-long tokens are refused before hashing, with the same answer as an unknown
  // token.
  if (token.empty() || token.size() > 256) {
    throw ApiError::auth(400, "refresh_token_not_found", "Invalid Refresh Token: Refresh Token Not Found");
  }
  std::string digest = sha256_hex(token);
  db::CallerTransaction tx(pool_, kAuthRole, "{}");
  // Revoking the token and reading its owner happen in one statement, so each token can be
  // exchanged only once. Of two requests racing with the same token, only one gets a row back.
  auto used = tx.exec(
      "update auth.refresh_tokens set revoked = true, updated_at = now() where token_hash = $1 and not revoked "
      "returning user_id, session_id",
      {digest});
  // No unrevoked row means the token was either never issued or already spent.
  if (used.rows() == 0) {
    auto known = tx.exec("select session_id from auth.refresh_tokens where token_hash = $1", {digest});
    if (known.rows() == 0) {
      throw ApiError::auth(400, "refresh_token_not_found", "Invalid Refresh Token: Refresh Token Not Found");
    }
    // A spent token came back: someone holds a copy. End that whole session.
    tx.exec("delete from auth.sessions where id = $1", {known.text(0, 0)});
    // The commit comes before the throw, so the session deletion is committed even though the
    // request fails.
    tx.commit();
    throw ApiError::auth(400, "refresh_token_already_used", "Invalid Refresh Token: Already Used");
  }
  std::string user_id = used.text(0, 0);
  std::string session_id = used.text(0, 1);
  std::string fresh = random_token();
  // The new token stays in the same session and records the spent token's digest as its parent.
  tx.exec("insert into auth.refresh_tokens (token_hash, user_id, session_id, parent_hash) values ($1, $2, $3, $4)",
          {sha256_hex(fresh), user_id, session_id, digest});
  tx.exec("update auth.sessions set refreshed_at = now(), updated_at = now() where id = $1", {session_id});
  auto user = nlohmann::json::parse(tx.exec(kUserJson, {user_id}).text(0, 0));
  tx.commit();
  // The new access token's amr method is token_refresh.
  return http::Response::json(200, session_json(user, session_id, fresh, "token_refresh"));
}

void AuthModule::require_user(const http::RequestContext& ctx) const {
  // A token that was sent but failed verification is a 403, while a request with no token at all
  // is a 401.
  if (ctx.token_problem) {
    throw ApiError::auth(403, "bad_jwt",
                         ctx.token_problem == JwtProblem::expired ? "invalid JWT: unable to parse or verify signature, token has expired"
                                                                  : "invalid JWT: unable to parse or verify signature");
  }
  if (ctx.caller.anonymous) throw ApiError::auth(401, "no_authorization", "This endpoint requires a valid Bearer token");
}

namespace {
// Reads the session_id claim; an absent or non-string claim gives "".
std::string session_of(const http::Caller& caller) {
  return caller.claims.contains("session_id") && caller.claims["session_id"].is_string()
             ? caller.claims["session_id"].get<std::string>()
             : "";
}
// The user, provided the token's session still exists (a signed-out token no longer works here).
std::optional<std::string> user_with_session(db::CallerTransaction& tx, const http::Caller& caller) {
  // Appends an extra condition to kUserJson's where clause, with the session id as $2, so a row
  // comes back only if that session belongs to this user.
  auto row = tx.exec(std::string(kUserJson) + " and exists (select 1 from auth.sessions s where s.id::text = $2 and s.user_id = u.id)",
                     {caller.user_id(), session_of(caller)});
  if (row.rows() == 0) return std::nullopt;
  return row.text(0, 0);
}
ApiError session_missing() {
  return ApiError::auth(403, "session_not_found", "Session from session_id claim in JWT does not exist");
}
}  // namespace

http::Response AuthModule::get_user(http::RequestContext& ctx) {
  require_user(ctx);
  // The transaction only reads, so it is committed before the result is checked.
  db::CallerTransaction tx(pool_, kAuthRole, "{}");
  auto user = user_with_session(tx, ctx.caller);
  tx.commit();
  if (!user) throw session_missing();
  // The database's JSON text is sent unchanged.
  return http::Response::raw_json(200, *user);
}

http::Response AuthModule::update_user(http::RequestContext& ctx, const nlohmann::json& body) {
  require_user(ctx);
  std::optional<std::string> new_hash;
  // A password that is present but not a string becomes "", which fails the length check unless
  // min_password_length is 0. A null password leaves the stored one unchanged.
  if (body.contains("password") && !body["password"].is_null()) {
    std::string password = password_of(body);
    check_new_password(password, settings_.min_password_length);
    new_hash = hash_password(password);
  }
  db::CallerTransaction tx(pool_, kAuthRole, "{}");
  // A token whose session was signed out cannot change the account.
  if (!user_with_session(tx, ctx.caller)) throw session_missing();
  std::string user_id = ctx.caller.user_id();
  if (new_hash) {
    tx.exec("update auth.users set encrypted_password = $2, updated_at = now() where id = $1", {user_id, *new_hash});
  }
  if (body.contains("data") && body["data"].is_object()) {
    if (body["data"].dump().size() > 16 * 1024) throw ApiError::auth(422, "validation_failed", "User metadata is too large");
    // jsonb || merges at the top level: keys that are sent replace stored ones, and other stored
    // keys stay.
    tx.exec("update auth.users set raw_user_meta_data = coalesce(raw_user_meta_data, '{}'::jsonb) || $2::jsonb, "
            "updated_at = now() where id = $1",
            {user_id, body["data"].dump()});
  }
  if (body.contains("email") && body["email"].is_string()) {
    // normalise_email reads the same "email" field checked above.
    std::string email = normalise_email(body);
    if (!plausible_email(email)) {
      throw ApiError::auth(400, "validation_failed", "Unable to validate email address: invalid format");
    }
    // The caller's own current address does not count as taken.
    auto taken = tx.exec("select 1 from auth.users where lower(email) = $1 and id <> $2", {email, user_id});
    if (taken.rows() > 0) {
      throw ApiError::auth(422, "email_exists", "A user with this email address has already been registered");
    }
    tx.exec("update auth.users set email = $2, updated_at = now() where id = $1", {user_id, email});
    tx.exec("update auth.identities set identity_data = identity_data || jsonb_build_object('email', $2::text), "
            "updated_at = now() where user_id = $1 and provider = 'email'",
            {user_id, email});
  }
  // Reads the user after all updates, so the answer shows the new state.
  std::string user = tx.exec(kUserJson, {user_id}).text(0, 0);
  tx.commit();
  return http::Response::raw_json(200, user);
}

http::Response AuthModule::logout(http::RequestContext& ctx) {
  require_user(ctx);
  // "global" ends every session of the user and "others" every session but the token's; any other
  // value, or none, ends only the token's own session.
  std::string scope = query_value(ctx.query, "scope").value_or("local");
  db::CallerTransaction tx(pool_, kAuthRole, "{}");
  std::string user_id = ctx.caller.user_id();
  std::string session_id = session_of(ctx.caller);
  if (scope == "global") {
    tx.exec("delete from auth.sessions where user_id = $1", {user_id});
  } else if (scope == "others") {
    tx.exec("delete from auth.sessions where user_id = $1 and id::text <> $2", {user_id, session_id});
  } else {
    tx.exec("delete from auth.sessions where user_id = $1 and id::text = $2", {user_id, session_id});
  }
  tx.commit();
  // 204 is answered even when no session row matched.
  return http::Response::empty(204);
}

// Checks the address shape and answers {} without any database lookup.
http::Response AuthModule::recover(const nlohmann::json& body) {
  std::string email = normalise_email(body);
  if (email.empty()) throw ApiError::auth(422, "validation_failed", "Password recovery requires an email");
  if (!plausible_email(email)) {
    throw ApiError::auth(400, "validation_failed", "Unable to validate email address: invalid format");
  }
  // No mail leaves this machine; the answer is the same whether or not the address has an account.
  return http::Response::json(200, nlohmann::json::object());
}

}  // namespace plova::auth
