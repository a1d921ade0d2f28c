#pragma once
// /rest/v1: the PostgREST subset supabase-js emits, over schema public. Every statement runs in a
// transaction with the caller's role and JWT claims, so row rules decide what each caller sees.
#include "db/pg.hpp"
#include "http/router.hpp"
#include "rest/catalog_loader.hpp"
#include "rest/sql_builder.hpp"

namespace plova::rest {

class RestModule : public http::Module {
 public:
  explicit RestModule(db::Pool& pool) : pool_(pool), catalog_(pool) {}
  http::Response handle(http::RequestContext& ctx) override;

 private:
  http::Response table_request(http::RequestContext& ctx, const std::string& name);
  http::Response rpc_request(http::RequestContext& ctx, const std::string& name);

  db::Pool& pool_;
  CatalogCache catalog_;
};

}  // namespace plova::rest
