/*
 * Serves files of the built web client from below a root folder, and answers a database health
 * check. Each request path is resolved to a real file that must stay under the canonical root. A
 * path whose last segment has no dot and matches no file falls back to index.html, so client-side
 * routes load the page. The whole file is read into the response body and sent with no-cache and
 * nosniff headers.
 */
#include "app/static_module.hpp"

#include <fstream>
#include <sstream>

#include "core/api_error.hpp"
#include "core/static_path.hpp"

namespace plova::app {

namespace {
http::Response not_found() {
  http::Response r;
  r.status = 404;
  r.content_type = "text/plain; charset=utf-8";
  r.body = "Not found";
  return r;
}

// Compares path components, not characters, so /srv/app2/x is not inside /srv/app even though the
// strings share a prefix. Both paths must already be canonical for the comparison to mean
// anything.
bool inside(const std::filesystem::path& root, const std::filesystem::path& file) {
  auto r = root.begin();
  auto f = file.begin();
  for (; r != root.end(); ++r, ++f) {
    if (f == file.end() || *r != *f) return false;
  }
  return true;
}
}  // namespace

http::Response StaticModule::handle(http::RequestContext& ctx) {
  using boost::beast::http::verb;
  if (ctx.request.method() != verb::get && ctx.request.method() != verb::head) {
    throw ApiError::rest(405, "method_not_allowed", "only GET and HEAD are served here");
  }
  if (ctx.path.empty()) {
    // 308 keeps the method, so a HEAD is still a HEAD after the redirect.
    http::Response r = http::Response::empty(308);
    r.headers.emplace_back("Location", "/app/");
    return r;
  }
  // Drops the leading slash; a path that safe_relative_path refuses answers 404.
  auto relative = safe_relative_path(std::string_view(ctx.path).substr(1));
  if (!relative) return not_found();
  std::error_code ec;
  auto root = std::filesystem::canonical(root_, ec);
  if (ec) return not_found();
  // weakly_canonical resolves symlinks and "..", so a link pointing out of the root fails the
  // inside check.
  auto file = std::filesystem::weakly_canonical(root / *relative, ec);
  bool usable = !ec && inside(root, file) && std::filesystem::is_regular_file(file, ec);
  if (!usable) {
    // Client-side routes ("/app/chat/…") load the page itself; missing assets stay 404.
    auto last_slash = relative->rfind('/');
    std::string last = relative->substr(last_slash == std::string::npos ? 0 : last_slash + 1);
    // Example: "chat/42" falls back to index.html, while a missing "main.js" stays 404.
    if (last.find('.') != std::string::npos) return not_found();
    file = root / "index.html";
    if (!std::filesystem::is_regular_file(file, ec)) return not_found();
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) return not_found();
  std::ostringstream content;
  content << in.rdbuf();
  http::Response r;
  r.status = 200;
  r.content_type = content_type_for(file.filename().string());
  r.body = content.str();
  r.headers.emplace_back("Cache-Control", "no-cache");
  r.headers.emplace_back("X-Content-Type-Options", "nosniff");
  return r;
}

// Answers 200 only after a pooled connection has run a trivial query; if acquiring or the query
// throws, no 200 is sent.
http::Response HealthModule::handle(http::RequestContext&) {
  auto lease = pool_.acquire();
  lease->exec("select 1");
  return http::Response::json(200, {{"status", "ok"}});
}

}  // namespace plova::app
