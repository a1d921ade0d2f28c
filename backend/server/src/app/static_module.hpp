#pragma once
// /app/: the built web client, so plova also runs in a browser. Paths are checked so no request
// can reach a file outside the folder.
#include <filesystem>

#include "db/pg.hpp"
#include "http/router.hpp"

namespace plova::app {

class StaticModule : public http::Module {
 public:
  explicit StaticModule(std::filesystem::path root) : root_(std::move(root)) {}
  http::Response handle(http::RequestContext& ctx) override;

 private:
  std::filesystem::path root_;
};

// /health: answers once the database does, so scripts can wait for a working server.
class HealthModule : public http::Module {
 public:
  explicit HealthModule(db::Pool& pool) : pool_(pool) {}
  http::Response handle(http::RequestContext& ctx) override;

 private:
  db::Pool& pool_;
};

}  // namespace plova::app
