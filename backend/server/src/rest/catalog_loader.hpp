#pragma once
// Reads the catalog of schema public from the database, and keeps the current copy. A request that
// names something unknown triggers a reload (at most once a second), so new migrations are seen.
#include <chrono>
#include <memory>
#include <mutex>

#include "db/pg.hpp"
#include "rest/catalog.hpp"

namespace plova::rest {

class CatalogCache {
 public:
  explicit CatalogCache(db::Pool& pool) : pool_(pool) {}
  std::shared_ptr<const Catalog> current();
  // Reloads unless that happened within the last second; answers the (possibly new) catalog.
  std::shared_ptr<const Catalog> refresh();

 private:
  std::shared_ptr<const Catalog> load();

  db::Pool& pool_;
  std::mutex mutex_;
  std::shared_ptr<const Catalog> catalog_;
  std::chrono::steady_clock::time_point loaded_at_{};
};

}  // namespace plova::rest
