#pragma once
// Request routing shared by every service module: the publishable-key check, CORS, the caller's
// identity from the bearer token, and turning ApiError into answers. A module only sees a
// RequestContext and answers a Response.
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/cors.hpp"
#include "core/jwt.hpp"
#include "core/query_string.hpp"

namespace plova::http {

using HttpRequest = boost::beast::http::request<boost::beast::http::string_body>;

struct Response {
  unsigned status = 200;
  std::string content_type = "application/json; charset=utf-8";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string file;  // when set, the body is this file's content, streamed from disk

  static Response json(unsigned status, const nlohmann::json& body);
  static Response raw_json(unsigned status, std::string body);
  static Response empty(unsigned status);
};

// Who is calling. Without a valid user token the caller is anonymous.
struct Caller {
  bool anonymous = true;
  nlohmann::json claims = {{"role", "anon"}};  // verified token claims
  std::string token;                          // the access token as sent (empty when anonymous)

  std::string user_id() const;
  std::string role() const { return anonymous ? "anon" : "authenticated"; }
};

struct RequestContext {
  const HttpRequest& request;
  std::string path;  // decoded path below the module's prefix, e.g. "/token" or "/profiles"
  QueryParams query;
  Caller caller;
  // Set when a bearer token was sent that is neither the publishable key nor a valid access token.
  std::optional<JwtProblem> token_problem;
  std::string remote_address;
  std::string body_file;  // a large body the server spooled to disk instead of `request.body()`

  std::string header(std::string_view name) const;
};

class Module {
 public:
  virtual ~Module() = default;
  virtual Response handle(RequestContext& ctx) = 0;
};

using TlsStream = boost::beast::ssl_stream<boost::beast::tcp_stream>;

// Takes over a connection whose request asks for a protocol upgrade (a WebSocket). Called on the
// connection's own strand after the publishable-key check; the handler owns the stream from then on.
using UpgradeHandler = std::function<void(TlsStream stream, HttpRequest request, std::string remote_address)>;

struct RouterSettings {
  std::string publishable_key;
  std::string jwt_secret;
  CorsPolicy cors;
};

class Router {
 public:
  explicit Router(RouterSettings settings);

  // `prefix` like "/auth/v1". Modules without the key check serve files a browser loads directly.
  void mount(std::string prefix, std::shared_ptr<Module> module, bool needs_publishable_key = true);

  // `prefix` like "/realtime/v1/websocket"; requests there that ask to upgrade go to `handler`.
  void mount_upgrade(std::string prefix, UpgradeHandler handler);

  Response dispatch(const HttpRequest& request, const std::string& remote_address,
                    const std::string& body_file = {}) const;

  // The handler for an upgrade request, or null with `refusal` set to the answer to send instead.
  const UpgradeHandler* upgrade_handler(const HttpRequest& request, Response& refusal) const;

 private:
  struct Mount {
    std::string prefix;
    std::shared_ptr<Module> module;
    bool needs_key;
  };
  struct UpgradeMount {
    std::string prefix;
    UpgradeHandler handler;
  };
  bool key_ok(const HttpRequest& request, const QueryParams& query) const;
  void check_key(const HttpRequest& request, const QueryParams& query) const;
  Response route(const HttpRequest& request, const std::string& remote_address, const std::string& body_file) const;

  RouterSettings settings_;
  std::vector<Mount> mounts_;
  std::vector<UpgradeMount> upgrade_mounts_;
};

}  // namespace plova::http
