#pragma once
// /storage/v1: the object API storage-js speaks. Object rows live in storage.objects and every read
// and write runs as the caller, so the row rules decide who may do what; the bytes live on disk under
// <root>/<bucket>/<object id>, never under a name a client chose.
#include <boost/beast/http.hpp>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "db/pg.hpp"
#include "http/router.hpp"

namespace plova::storage {

struct StorageSettings {
  std::filesystem::path root;
  std::string jwt_secret;                               // signs object links
  std::uint64_t max_object_size = 200ull * 1024 * 1024;  // per object, whatever the bucket says
};

class StorageModule : public http::Module {
 public:
  StorageModule(db::Pool& pool, StorageSettings settings);
  http::Response handle(http::RequestContext& ctx) override;

  // Where the server spools large request bodies (same file system as the objects, so they move).
  std::string spool_dir() const { return (settings_.root / ".spool").string(); }
  // Which requests the server should spool: uploads (POST/PUT of /storage/v1/object/<bucket>/<name>).
  static bool spools(const boost::beast::http::request_header<>& head);

 private:
  http::Response upload(http::RequestContext& ctx, const std::string& path, bool replace);
  http::Response download(http::RequestContext& ctx, const std::string& path, bool transform);
  http::Response download_public(http::RequestContext& ctx, const std::string& path, bool transform);
  http::Response download_signed(http::RequestContext& ctx, const std::string& path, bool transform);
  http::Response sign(http::RequestContext& ctx, const std::string& path);
  http::Response sign_many(http::RequestContext& ctx, const std::string& bucket);
  http::Response remove(http::RequestContext& ctx, const std::string& bucket, const nlohmann::json& names);
  http::Response list(http::RequestContext& ctx, const std::string& bucket);

  std::filesystem::path object_file(const std::string& bucket, const std::string& id) const;

  db::Pool& pool_;
  StorageSettings settings_;
};

// Links that browsers open directly (public objects, signed links) carry no API key; these routes are
// mounted on their own, without the key check, and handed to the storage module under their full path.
class LinkRoute : public http::Module {
 public:
  LinkRoute(std::shared_ptr<StorageModule> storage, std::string route) : storage_(std::move(storage)), route_(std::move(route)) {}
  http::Response handle(http::RequestContext& ctx) override {
    ctx.path = route_ + ctx.path;
    return storage_->handle(ctx);
  }
  static constexpr const char* kRoutes[] = {"/object/public", "/object/sign", "/render/image/public", "/render/image/sign"};

 private:
  std::shared_ptr<StorageModule> storage_;
  std::string route_;
};

}  // namespace plova::storage
