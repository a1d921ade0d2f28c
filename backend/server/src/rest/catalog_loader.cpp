/*
 * Reads all of schema public with one query that builds a single JSON document, passes it to
 * Catalog::from_json, and hands the result out as a shared immutable pointer. current() loads only
 * when nothing is cached yet. refresh() reloads unless the last load is less than a second old.
 * Both hold one mutex, so concurrent callers wait for a load in progress and then receive the same
 * pointer. A caller still holding an older pointer keeps that catalog alive after a reload
 * replaces it.
 */
#include "rest/catalog_loader.hpp"

namespace plova::rest {

namespace {
// Each section is wrapped in coalesce(..., '[]'), so an empty schema yields empty arrays rather
// than null. Relkinds r and p (tables and partitioned tables) are marked insertable; v, m and f
// are listed but not insertable. Only argument modes i, b and v are kept, or every argument when
// proargmodes is null, and ipos counts only those. An argument has a default when ipos exceeds
// pronargs - pronargdefaults: with 3 arguments and 1 default, only ipos 3 does. Void results map
// to nothing and composite or record results to row, while trigger functions are left out.
constexpr const char* kCatalogQuery = R"SQL(
select json_build_object(
 'tables', coalesce((
   select json_agg(json_build_object(
     'name', c.relname,
     'insertable', c.relkind in ('r', 'p'),
     'columns', (select coalesce(json_agg(json_build_object('name', a.attname,
                          'type', format_type(a.atttypid, a.atttypmod)) order by a.attnum), '[]'::json)
                 from pg_attribute a where a.attrelid = c.oid and a.attnum > 0 and not a.attisdropped),
     'primary_key', coalesce((select json_agg(a.attname order by k.i)
                 from pg_constraint p cross join unnest(p.conkey) with ordinality k(n, i)
                 join pg_attribute a on a.attrelid = p.conrelid and a.attnum = k.n
                 where p.conrelid = c.oid and p.contype = 'p'), '[]'::json)))
   from pg_class c join pg_namespace n on n.oid = c.relnamespace
   where n.nspname = 'public' and c.relkind in ('r', 'v', 'm', 'f', 'p')), '[]'::json),
 'foreign_keys', coalesce((
   select json_agg(json_build_object(
     'name', f.conname, 'table', c.relname, 'ref_table', rc.relname,
     'columns', (select json_agg(a.attname order by k.i) from unnest(f.conkey) with ordinality k(n, i)
                 join pg_attribute a on a.attrelid = f.conrelid and a.attnum = k.n),
     'ref_columns', (select json_agg(a.attname order by k.i) from unnest(f.confkey) with ordinality k(n, i)
                 join pg_attribute a on a.attrelid = f.confrelid and a.attnum = k.n)))
   from pg_constraint f
   join pg_class c on c.oid = f.conrelid join pg_namespace n on n.oid = c.relnamespace
   join pg_class rc on rc.oid = f.confrelid join pg_namespace rn on rn.oid = rc.relnamespace
   where f.contype = 'f' and n.nspname = 'public' and rn.nspname = 'public'), '[]'::json),
 'functions', coalesce((
   select json_agg(json_build_object(
     'name', p.proname,
     'returns_set', p.proretset,
     'shape', case when p.prorettype = 'void'::regtype then 'nothing'
                   when t.typtype = 'c' or p.prorettype = 'record'::regtype then 'row' else 'scalar' end,
     'args', coalesce((
        select json_agg(json_build_object('name', x.name, 'type', format_type(x.type, null),
                                          'has_default', x.ipos > p.pronargs - p.pronargdefaults) order by x.ipos)
        from (select row_number() over (order by k.i) as ipos, coalesce(p.proargnames[k.i], '') as name, k.type
              from unnest(coalesce(p.proallargtypes, p.proargtypes::oid[])) with ordinality k(type, i)
              where p.proargmodes is null or p.proargmodes[k.i] in ('i', 'b', 'v')) x), '[]'::json)))
   from pg_proc p join pg_namespace n on n.oid = p.pronamespace join pg_type t on t.oid = p.prorettype
   where n.nspname = 'public' and p.prokind = 'f' and p.prorettype <> 'trigger'::regtype), '[]'::json)
)::text
)SQL";
}  // namespace

// Takes a pooled connection; the answer is one row whose first column holds the JSON text. A parse
// or from_json failure throws before the caller assigns anything, so the cached catalog stays as
// it was.
std::shared_ptr<const Catalog> CatalogCache::load() {
  auto lease = pool_.acquire();
  auto result = lease->exec(kCatalogQuery);
  return std::make_shared<const Catalog>(Catalog::from_json(nlohmann::json::parse(result.text(0, 0))));
}

std::shared_ptr<const Catalog> CatalogCache::current() {
  std::lock_guard lock(mutex_);
  if (!catalog_) {
    catalog_ = load();
    // Setting the time on the first load as well means a refresh() right after it does not reload
    // again.
    loaded_at_ = std::chrono::steady_clock::now();
  }
  return catalog_;
}

std::shared_ptr<const Catalog> CatalogCache::refresh() {
  std::lock_guard lock(mutex_);
  auto now = std::chrono::steady_clock::now();
  // The one-second window limits reloads when many requests name unknown things. For example,
  // after a load at 10.4s, a refresh at 11.0s returns the cached copy and one at 11.4s reloads.
  if (!catalog_ || now - loaded_at_ >= std::chrono::seconds(1)) {
    catalog_ = load();
    loaded_at_ = now;
  }
  return catalog_;
}

}  // namespace plova::rest
