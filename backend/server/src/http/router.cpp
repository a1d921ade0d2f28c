/*
 * Turns each HTTP request into a Response. dispatch answers preflights directly; otherwise it
 * calls route, turns any exception into a JSON answer and adds the CORS headers. route decodes the
 * target, picks the mount with the longest matching prefix, checks the publishable key where the
 * mount asks for it, reads the bearer token into the caller, and passes a RequestContext to the
 * module. Upgrade requests are matched by upgrade_handler against their own mount list.
 */
#include "http/router.hpp"

#include <openssl/crypto.h>

#include <chrono>
#include <iostream>

#include "core/api_error.hpp"

namespace plova::http {

namespace bhttp = boost::beast::http;

Response Response::json(unsigned status, const nlohmann::json& body) {
  // The replace handler swaps invalid UTF-8 in strings for U+FFFD instead of letting dump throw,
  // so a body holding bad bytes still serializes.
  return raw_json(status, body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

Response Response::raw_json(unsigned status, std::string body) {
  Response r;
  r.status = status;
  r.body = std::move(body);
  return r;
}

Response Response::empty(unsigned status) {
  Response r;
  r.status = status;
  r.content_type.clear();
  return r;
}

std::string Caller::user_id() const {
  if (anonymous || !claims.contains("sub") || !claims["sub"].is_string()) return {};
  return claims["sub"].get<std::string>();
}

std::string RequestContext::header(std::string_view name) const {
  auto it = request.find(boost::beast::string_view(name.data(), name.size()));
  if (it == request.end()) return {};
  return std::string(it->value());
}

Router::Router(RouterSettings settings) : settings_(std::move(settings)) {}

void Router::mount(std::string prefix, std::shared_ptr<Module> module, bool needs_publishable_key) {
  mounts_.push_back({std::move(prefix), std::move(module), needs_publishable_key});
}

namespace {
bool under(const std::string& path, const std::string& prefix) {
  // A prefix matches itself or a path that continues with '/'. So "/rest/v1" matches "/rest/v1"
  // and "/rest/v1/items" but not "/rest/v1x".
  return path == prefix ||
         (path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0 && path[prefix.size()] == '/');
}

bool same_secret(std::string_view a, std::string_view b) {
  // Inputs of unequal length fail at once. Equal-length inputs go through CRYPTO_memcmp, whose
  // time does not reveal how many leading bytes match.
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string header_of(const HttpRequest& request, bhttp::field field) {
  auto it = request.find(field);
  return it == request.end() ? std::string() : std::string(it->value());
}
}  // namespace

bool Router::key_ok(const HttpRequest& request, const QueryParams& query) const {
  auto it = request.find("apikey");
  // A present apikey header decides alone; if it is wrong, an apikey query parameter is not
  // consulted.
  if (it != request.end()) return same_secret(std::string(it->value()), settings_.publishable_key);
  auto from_query = query_value(query, "apikey");
  return from_query && same_secret(*from_query, settings_.publishable_key);
}

void Router::mount_upgrade(std::string prefix, UpgradeHandler handler) {
  upgrade_mounts_.push_back({std::move(prefix), std::move(handler)});
}

void Router::check_key(const HttpRequest& request, const QueryParams& query) const {
  if (key_ok(request, query)) return;
  // The 401 body differs depending on whether a key was sent at all.
  bool sent = request.find("apikey") != request.end() || query_value(query, "apikey");
  nlohmann::json body = sent ? nlohmann::json{{"message", "Invalid API key"},
                                              {"hint", "Double check your Supabase `anon` or `service_role` API key."}}
                             : nlohmann::json{{"message", "No API key found in request"},
                                              {"hint", "No `apikey` request header or url param was found."}};
  throw ApiError(401, body);
}

const UpgradeHandler* Router::upgrade_handler(const HttpRequest& request, Response& refusal) const {
  try {
    auto target = split_target(std::string_view(request.target().data(), request.target().size()));
    auto query = target ? parse_query(target->query) : std::nullopt;
    if (!target || !query) throw ApiError::rest(400, "PGRST100", "malformed request address");
    // Unlike route, the first matching upgrade mount wins, and the key is always checked.
    for (const auto& m : upgrade_mounts_) {
      if (!under(target->path, m.prefix)) continue;
      check_key(request, *query);
      return &m.handler;
    }
    throw ApiError::rest(404, "not_found", "no such endpoint");
  } catch (const ApiError& e) {
    refusal = Response::json(e.status(), e.body());
  }
  return nullptr;
}

Response Router::dispatch(const HttpRequest& request, const std::string& remote_address,
                          const std::string& body_file) const {
  std::string origin = header_of(request, bhttp::field::origin);
  Response response;
  // Preflights get 204 with the preflight CORS headers before any routing or key check, so even
  // unknown paths answer them.
  if (request.method() == bhttp::verb::options) {
    response = Response::empty(204);
    for (auto& h : settings_.cors.preflight_headers(origin, header_of(request, bhttp::field::access_control_request_headers))) {
      response.headers.push_back(std::move(h));
    }
    return response;
  }
  try {
    response = route(request, remote_address, body_file);
  } catch (const ApiError& e) {
    response = Response::json(e.status(), e.body());
  } catch (const std::exception& e) {
    std::cerr << "request failed: " << e.what() << std::endl;
    // Other exceptions are logged with their text, but the caller sees only a generic 500 body.
    response = Response::json(500, {{"code", "internal"}, {"message", "internal server error"}});
  }
  // Every non-preflight answer gets these headers, error answers included.
  for (auto& h : settings_.cors.answer_headers(origin)) response.headers.push_back(std::move(h));
  return response;
}

Response Router::route(const HttpRequest& request, const std::string& remote_address,
                       const std::string& body_file) const {
  auto target = split_target(std::string_view(request.target().data(), request.target().size()));
  if (!target) throw ApiError::rest(400, "PGRST100", "malformed request address");
  auto query = parse_query(target->query);
  if (!query) throw ApiError::rest(400, "PGRST100", "malformed query string");
  const Mount* mount = nullptr;
  for (const auto& m : mounts_) {
    // The longest matching prefix wins. With mounts "/auth" and "/auth/v1", "/auth/v1/token" goes
    // to "/auth/v1", and the module sees the path "/token".
    if (under(target->path, m.prefix) && (!mount || m.prefix.size() > mount->prefix.size())) mount = &m;
  }
  if (!mount) throw ApiError::rest(404, "not_found", "no such endpoint");
  if (mount->needs_key) check_key(request, *query);
  RequestContext ctx{request, target->path.substr(mount->prefix.size()), std::move(*query), {}, std::nullopt,
                     remote_address, body_file};
  std::string authorization = header_of(request, bhttp::field::authorization);
  // Only "Bearer " or "bearer " followed by at least one character counts. Other schemes leave the
  // caller as constructed.
  if (authorization.size() > 7 && (authorization.compare(0, 7, "Bearer ") == 0 || authorization.compare(0, 7, "bearer ") == 0)) {
    std::string token = authorization.substr(7);
    // A bearer token equal to the publishable key is not verified as a JWT and leaves the caller
    // unchanged.
    if (!same_secret(token, settings_.publishable_key)) {
      auto now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
      JwtCheck check = jwt_verify_hs256(token, settings_.jwt_secret, now.count());
      std::string role = check.claims.is_object() ? check.claims.value("role", "") : "";
      // A verified token with role "authenticated" and a "sub" claim marks the caller as signed in
      // and keeps the token. A verified token with role "anon" keeps only the claims.
      if (check.problem == JwtProblem::none && role == "authenticated" && check.claims.contains("sub")) {
        ctx.caller.anonymous = false;
        ctx.caller.claims = std::move(check.claims);
        ctx.caller.token = std::move(token);
      } else if (check.problem == JwtProblem::none && role == "anon") {
        ctx.caller.claims = std::move(check.claims);
      } else {
        // Every other token sets token_problem. A validly signed token with any other role is
        // reported as malformed.
        ctx.token_problem = check.problem == JwtProblem::none ? JwtProblem::malformed : check.problem;
      }
    }
  }
  return mount->module->handle(ctx);
}

}  // namespace plova::http
