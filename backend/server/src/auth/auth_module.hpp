#pragma once
// /auth/v1: e-mail/password accounts as the GoTrue API answers supabase-js's auth client.
// Local accounts are confirmed at once. Access tokens are HS256 JWTs; refresh tokens are random,
// stored only as SHA-256 digests, single-use and rotated on every refresh.
#include <memory>
#include <string>

#include "auth/login_throttle.hpp"
#include "db/pg.hpp"
#include "http/router.hpp"

namespace plova::auth {

struct AuthSettings {
  std::string jwt_secret;
  std::string issuer;             // e.g. https://127.0.0.1:54321/auth/v1
  long long access_token_seconds = 3600;
  int max_failed_logins = 5;      // per e-mail within the window below
  std::chrono::seconds failed_login_window{300};
  std::size_t min_password_length = 6;
};

class AuthModule : public http::Module {
 public:
  AuthModule(db::Pool& pool, AuthSettings settings);
  http::Response handle(http::RequestContext& ctx) override;

 private:
  http::Response route(http::RequestContext& ctx);
  http::Response sign_up(const nlohmann::json& body);
  http::Response password_grant(const nlohmann::json& body);
  http::Response refresh_grant(const nlohmann::json& body);
  http::Response get_user(http::RequestContext& ctx);
  http::Response update_user(http::RequestContext& ctx, const nlohmann::json& body);
  http::Response logout(http::RequestContext& ctx);
  http::Response recover(const nlohmann::json& body);

  // Opens a session for the user inside `tx` and answers the session JSON.
  nlohmann::json open_session(db::CallerTransaction& tx, const std::string& user_id, const std::string& method);
  nlohmann::json session_json(const nlohmann::json& user, const std::string& session_id, const std::string& refresh_token,
                              const std::string& method);
  void require_user(const http::RequestContext& ctx) const;

  db::Pool& pool_;
  AuthSettings settings_;
  LoginThrottle throttle_;
};

}  // namespace plova::auth
