/*
 * Turns a parsed request and the schema catalog into one parameterized SQL Statement for a read,
 * an insert or upsert, an update, a delete or a function call. A Build object runs during each
 * statement's construction: it numbers the parameters and hands out the table aliases, and its
 * rows_query produces a single row of three columns: the JSON text body, the number of rows
 * returned, and a total or null. Embedded resources are resolved through the catalog's foreign
 * keys into correlated subqueries, and an inner embed pushes an exists condition up into its
 * parent's where clause. When a representation is wanted, a write wraps its core statement in a
 * CTE and reuses rows_query over the returned rows. resolve_function picks the single overload
 * whose parameter names fit the given argument names.
 */
#include "rest/sql_builder.hpp"

#include <algorithm>
#include <set>

#include "core/api_error.hpp"

namespace plova::rest {

namespace {

constexpr std::size_t kPairsPerObject = 50;  // json_build_object takes at most 100 arguments

// Raised for any name the table lacks, whether it comes from a filter, an ordering, a selection or
// an upsert key.
[[noreturn]] void unknown_column(const Table& table, const std::string& column) {
  throw ApiError::rest(400, "42703", "column " + table.name + "." + column + " does not exist");
}

// Qualifying with schema public keeps the reference independent of the session's search_path.
std::string table_ref(const Table& table) { return "public." + quote_ident(table.name); }

// One way to embed a target from a parent row. to_one is true when the parent holds the key, which
// yields a single object instead of an array.
struct Relationship {
  // Never null once returned, because relationship() drops candidates whose table is missing from
  // the catalog.
  const Table* target = nullptr;
  bool to_one = false;
  std::vector<std::pair<std::string, std::string>> join;  // (parent column, target column)
};

// One statement in the making: its parameters and fresh table aliases.
class Build {
 public:
  // Keeps references to the catalog and the query, so a Build must not outlive either one.
  explicit Build(const Catalog& catalog, const QueryRequest& query) : catalog_(catalog), query_(query) {}

  // Placeholders are numbered in call order starting at 1, so the third call returns "$3" and
  // params[2] holds its value.
  std::string param(std::string value) {
    params.emplace_back(std::move(value));
    return "$" + std::to_string(params.size());
  }
  // The explicit type matters because json_build_object accepts arguments of any type and could
  // not otherwise determine the parameter's type.
  std::string text_param(std::string value) { return param(std::move(value)) + "::text"; }
  // Yields _t0, _t1 and so on, unique within one statement, so a nested embed never shadows the
  // alias of its parent.
  std::string alias() { return "_t" + std::to_string(next_alias_++); }

  // Renders a filter tree recursively as a boolean over columns of `alias`. An all group joins its
  // children with and, and any other group kind joins them with or.
  std::string condition(const Filter& f, const Table& table, const std::string& alias) {
    std::string sql;
    if (f.kind != Filter::Kind::leaf) {
      // An empty group gives the neutral value: and over nothing is true, or over nothing is
      // false.
      if (f.children.empty()) {
        sql = f.kind == Filter::Kind::all ? "true" : "false";
      } else {
        // The parentheses keep a group intact when it is negated or joined with its siblings.
        sql = "(";
        for (std::size_t i = 0; i < f.children.size(); ++i) {
          if (i) sql += f.kind == Filter::Kind::all ? " and " : " or ";
          sql += condition(f.children[i], table, alias);
        }
        sql += ")";
      }
    } else {
      // The SQL uses the name from the catalog entry, not the request text, so only columns the
      // catalog knows can appear in the statement.
      const Column* column = table.column(f.column);
      if (!column) unknown_column(table, f.column);
      std::string ref = alias + "." + quote_ident(column->name);
      const std::string& op = f.op;
      // Every compared value travels as a parameter and is never spliced into the SQL, which
      // leaves Postgres to infer its type from the column.
      if (op == "eq") sql = ref + " = " + param(f.value);
      else if (op == "neq") sql = ref + " <> " + param(f.value);
      else if (op == "gt") sql = ref + " > " + param(f.value);
      else if (op == "gte") sql = ref + " >= " + param(f.value);
      else if (op == "lt") sql = ref + " < " + param(f.value);
      else if (op == "lte") sql = ref + " <= " + param(f.value);
      else if (op == "like" || op == "ilike") {
        // Only `*` is rewritten, so "ab*" becomes "ab%". A `%` or `_` already in the value passes
        // through and still acts as a like wildcard.
        std::string pattern = f.value;
        std::replace(pattern.begin(), pattern.end(), '*', '%');
        sql = ref + (op == "like" ? " like " : " ilike ") + param(pattern);
      } else if (op == "match") sql = ref + " ~ " + param(f.value);
      else if (op == "imatch") sql = ref + " ~* " + param(f.value);
      else if (op == "isdistinct") sql = ref + " is distinct from " + param(f.value);
      else if (op == "is") {
        // The operand of `is` becomes a fixed keyword instead of a parameter, and any value other
        // than the four named ones maps to "is unknown".
        if (f.value == "null") sql = ref + " is null";
        else if (f.value == "not_null") sql = ref + " is not null";
        else if (f.value == "true") sql = ref + " is true";
        else if (f.value == "false") sql = ref + " is false";
        else sql = ref + " is unknown";
      } else if (op == "in") {
        // An empty list can match nothing, so it yields false. Otherwise the whole list becomes
        // one array parameter, for example {"a","b"}, compared with = any.
        sql = f.list.empty() ? "false" : ref + " = any(" + param(array_literal(f.list)) + ")";
      } else if (op == "cs") sql = ref + " @> " + param(f.value);
      else if (op == "cd") sql = ref + " <@ " + param(f.value);
      else if (op == "ov") sql = ref + " && " + param(f.value);
      else throw ApiError::rest(400, "PGRST100", "unknown operator \"" + op + "\"");
    }
    // The negation prefixes the whole rendered text. For a leaf, `not x = $1` still negates the
    // full comparison because not binds more loosely than comparison operators.
    return f.negated ? "not " + sql : sql;
  }

  // Top-level filters are joined with and. An empty list returns "", which callers read as "no
  // where clause".
  std::string conditions(const std::vector<Filter>& filters, const Table& table, const std::string& alias) {
    std::string sql;
    for (const auto& f : filters) {
      if (!sql.empty()) sql += " and ";
      sql += condition(f, table, alias);
    }
    return sql;
  }

  // Returns "" or text that starts with " order by ". Each column is checked against the catalog,
  // as in condition().
  std::string order_by(const std::vector<OrderTerm>& order, const Table& table, const std::string& alias) {
    std::string sql;
    for (const auto& term : order) {
      const Column* column = table.column(term.column);
      if (!column) unknown_column(table, term.column);
      sql += sql.empty() ? " order by " : ", ";
      sql += alias + "." + quote_ident(column->name) + (term.descending ? " desc" : " asc");
      // When neither placement is requested, null ordering is left to the Postgres default.
      if (term.nulls == OrderTerm::Nulls::first) sql += " nulls first";
      if (term.nulls == OrderTerm::Nulls::last) sql += " nulls last";
    }
    return sql;
  }

  // Absent values are omitted. For limit 10 and offset 20 this yields " limit $k::bigint offset
  // $m::bigint", with both numbers sent as parameters.
  std::string limit_offset(const std::optional<long long>& limit, const std::optional<long long>& offset) {
    std::string sql;
    if (limit) sql += " limit " + param(std::to_string(*limit)) + "::bigint";
    if (offset) sql += " offset " + param(std::to_string(*offset)) + "::bigint";
    return sql;
  }

  // Searches the catalog's foreign keys in both directions for exactly one link between the parent
  // and item.name. Zero matches raise the not-found error. More than one match raises the
  // ambiguity error, whose hint suggests the item!constraint form.
  Relationship relationship(const Table& parent, const SelectItem& item) {
    std::vector<Relationship> found;
    // Every hint must match some attribute of the key: its constraint name, its only column, its
    // only referenced column, or either table. With no hints, any key passes.
    auto hint_ok = [&](const ForeignKey& fk) {
      for (const auto& hint : item.hints) {
        bool matches = hint == fk.name || (fk.columns.size() == 1 && hint == fk.columns[0]) ||
                       (fk.ref_columns.size() == 1 && hint == fk.ref_columns[0]) || hint == fk.table ||
                       hint == fk.ref_table;
        if (!matches) return false;
      }
      return true;
    };
    for (const auto& fk : catalog_.foreign_keys()) {
      // Many-to-one: the parent holds the key. Named by target table, key column or constraint.
      if (fk.table == parent.name &&
          (fk.ref_table == item.name || fk.name == item.name || (fk.columns.size() == 1 && fk.columns[0] == item.name)) &&
          hint_ok(fk)) {
        Relationship r;
        r.target = catalog_.table(fk.ref_table);
        r.to_one = true;
        // Pairs are stored as (parent column, target column). In this direction the parent side is
        // the key's own columns.
        for (std::size_t i = 0; i < fk.columns.size(); ++i) r.join.emplace_back(fk.columns[i], fk.ref_columns[i]);
        // Keys that point at tables missing from the catalog are skipped rather than reported.
        if (r.target) found.push_back(std::move(r));
      }
      // One-to-many: the target holds a key to the parent.
      if (fk.ref_table == parent.name && (fk.table == item.name || fk.name == item.name) && hint_ok(fk)) {
        Relationship r;
        r.target = catalog_.table(fk.table);
        r.to_one = false;
        // In this direction the parent side is the referenced columns and the target side is the
        // key's columns.
        for (std::size_t i = 0; i < fk.columns.size(); ++i) r.join.emplace_back(fk.ref_columns[i], fk.columns[i]);
        if (r.target) found.push_back(std::move(r));
      }
    }
    if (found.empty()) {
      throw ApiError::rest(400, "PGRST200",
                           "Could not find a relationship between '" + parent.name + "' and '" + item.name +
                               "' in the schema cache",
                           "Searched for a foreign key relationship between '" + parent.name + "' and '" + item.name +
                               "' in the schema 'public', but no matches were found.");
    }
    if (found.size() > 1) {
      throw ApiError::rest(300, "PGRST201",
                           "Could not embed because more than one relationship was found for '" + parent.name +
                               "' and '" + item.name + "'",
                           nullptr, "Try changing '" + item.name + "' to one of the foreign key names, as in '" +
                                        item.name + "!<constraint name>'");
    }
    return found.front();
  }

  // Marks the path as used when it is found, so check_all_embed_options_used can reject options
  // aimed at embeds that the select never reaches.
  const EmbedOptions* embed_options(const std::string& path) {
    auto it = query_.embeds.find(path);
    if (it == query_.embeds.end()) return nullptr;
    used_paths_.insert(path);
    return &it->second;
  }

  // The JSON object for one row of `table` (alias `alias`) with the selected items. Conditions that
  // inner embeds put on the row are appended to `row_conditions`.
  std::string object(const Table& table, const std::string& alias, const std::vector<SelectItem>& items,
                     const std::string& path, std::vector<std::string>& row_conditions, std::size_t depth) {
    // depth grows by one per embedded level, which bounds the recursion through embed().
    if (depth > kMaxDepth) throw ApiError::rest(400, "PGRST100", "embedding is nested too deeply");
    // Each pair holds the key SQL and the value SQL of one JSON field.
    std::vector<std::pair<std::string, std::string>> pairs;
    auto add_column = [&](const Column& c, const std::string& key) {
      pairs.emplace_back(text_param(key), alias + "." + quote_ident(c.name));
    };
    // An empty select list means every column, the same as a star.
    if (items.empty()) {
      for (const auto& c : table.columns) add_column(c, c.name);
    }
    for (const auto& item : items) {
      if (item.kind == SelectItem::Kind::star) {
        for (const auto& c : table.columns) add_column(c, c.name);
      } else if (item.kind == SelectItem::Kind::column) {
        const Column* c = table.column(item.name);
        if (!c) unknown_column(table, item.name);
        // The JSON key comes from item.key(), so the field may appear under a key other than the
        // column name.
        add_column(*c, item.key());
      } else {
        // The value is a subquery correlated with `alias`. Any inner embeds beneath it add their
        // conditions to row_conditions.
        pairs.emplace_back(text_param(item.key()), embed(table, alias, item, path, row_conditions, depth));
      }
    }
    if (pairs.empty()) return "json_build_object()";
    std::vector<std::string> chunks;
    // Pairs are split into calls of at most kPairsPerObject each. For example, 120 pairs become
    // calls of 50, 50 and 20 pairs.
    for (std::size_t i = 0; i < pairs.size(); i += kPairsPerObject) {
      std::string chunk = "json_build_object(";
      for (std::size_t j = i; j < std::min(pairs.size(), i + kPairsPerObject); ++j) {
        if (j > i) chunk += ", ";
        chunk += pairs[j].first + ", " + pairs[j].second;
      }
      chunks.push_back(chunk + ")");
    }
    // Several chunks are merged as jsonb with ||, where later duplicate keys win, and the result
    // is cast back to json. jsonb does not keep key order.
    if (chunks.size() == 1) return chunks.front();
    std::string merged = "(";
    for (std::size_t i = 0; i < chunks.size(); ++i) merged += (i ? " || " : "") + chunks[i] + "::jsonb";
    return merged + ")::json";
  }

  // Builds the correlated subquery for one embedded item. The where clause holds the join to the
  // parent, then the embed's own filters, then the conditions from its inner children.
  std::string embed(const Table& parent, const std::string& parent_alias, const SelectItem& item,
                    const std::string& parent_path, std::vector<std::string>& parent_conditions, std::size_t depth) {
    Relationship rel = relationship(parent, item);
    const Table& target = *rel.target;
    std::string a = alias();
    // The path is the dotted chain of keys from the top level, for example "author.posts".
    std::string path = parent_path.empty() ? item.key() : parent_path + "." + item.key();
    const EmbedOptions* opts = embed_options(path);
    // If the item has an alias and no options are found under the aliased path, options may also
    // be addressed by the item's name at this level.
    if (!opts && !item.alias.empty()) {
      opts = embed_options(parent_path.empty() ? item.name : parent_path + "." + item.name);
    }
    std::vector<std::string> where;
    // This join correlates the fresh alias `a` with the parent row.
    for (const auto& [pc, tc] : rel.join) {
      where.push_back(a + "." + quote_ident(tc) + " = " + parent_alias + "." + quote_ident(pc));
    }
    // Embed filters narrow only the embedded rows. They filter the parent only when the item is
    // inner.
    if (opts) {
      std::string filters = conditions(opts->filters, target, a);
      if (!filters.empty()) where.push_back(filters);
    }
    // Conditions from this embed's own inner children go into its where clause, not into the
    // parent's.
    std::vector<std::string> own_conditions;
    std::string obj = object(target, a, item.children, path, own_conditions, depth + 1);
    for (auto& c : own_conditions) where.push_back(std::move(c));
    std::string where_sql;
    for (const auto& w : where) where_sql += (where_sql.empty() ? " where " : " and ") + w;
    std::string from = " from " + table_ref(target) + " as " + a + where_sql;
    // For an inner item, the parent row is kept only if at least one target row passes the same
    // join, filters and nested conditions.
    if (item.inner) parent_conditions.push_back("exists (select 1" + from + ")");
    // A to-one embed gives one object, or null when no row matches. limit 1 caps it, and the order
    // and window options are not applied here.
    if (rel.to_one) return "(select " + obj + from + " limit 1)";
    std::string tail;
    if (opts) tail = order_by(opts->order, target, a) + limit_offset(opts->limit, opts->offset);
    // The _e alias reuses the numeric suffix of _t, so _t3 becomes _e3 and stays unique.
    std::string e = "_e" + a.substr(2);
    // json_agg over no rows is null, so coalesce turns an empty to-many embed into [].
    return "coalesce((select json_agg(" + e + ".j) from (select " + obj + " as j" + from + tail + ") as " + e +
           "), '[]'::json)";
  }

  // Paths are only marked while object() and embed() run, so this check is meaningful only after
  // the whole select tree has been built.
  void check_all_embed_options_used() {
    for (const auto& [path, opts] : query_.embeds) {
      if (!used_paths_.count(path)) {
        throw ApiError::rest(400, "PGRST108",
                             "'" + path + "' is not an embedded resource in this request", nullptr,
                             "Verify that '" + path + "' is included in the 'select' query parameter.");
      }
    }
  }

  // SELECT answering (body, rows, total) over `from_sql` (a table or the CTE of a write).
  std::string rows_query(const Table& table, const std::string& from_sql, bool filter, bool count_total) {
    // Fresh alias for the top-level rows. Embeds take higher numbers from the same counter.
    std::string a = alias();
    std::vector<std::string> where;
    // `where` starts out holding only the conditions from inner embeds at the top level.
    std::string obj = object(table, a, query_.select, "", where, 0);
    if (filter) {
      std::string c = conditions(query_.filters, table, a);
      // Request filters go first, and the embed conditions follow them.
      if (!c.empty()) where.insert(where.begin(), c);
    }
    std::string where_sql;
    for (const auto& w : where) where_sql += (where_sql.empty() ? " where " : " and ") + w;
    std::string inner = "select " + obj + " as j from " + from_sql + " as " + a + where_sql +
                        order_by(query_.order, table, a) + limit_offset(query_.limit, query_.offset);
    std::string total = "null::bigint";
    // The total uses the same where clause without limit or offset, so limit 10 over 37 matching
    // rows gives a count of 10 and a total of 37.
    if (count_total) total = "(select count(*) from " + from_sql + " as " + a + where_sql + ")";
    check_all_embed_options_used();
    // One result row: the JSON array text, the number of rows in the body, and the total or null.
    return "select coalesce(json_agg(_r.j), '[]'::json)::text, count(*), " + total + " from (" + inner + ") as _r";
  }

  // Entry i is the value for $i+1. The optional type allows a null, although Build itself only
  // adds values.
  std::vector<std::optional<std::string>> params;

 private:
  const Catalog& catalog_;
  const QueryRequest& query_;
  // Paths of embed options consulted during this build.
  std::set<std::string> used_paths_;
  int next_alias_ = 0;
};

// Validates the names against the catalog and returns the catalog names without duplicates, in
// first-seen order. For example, rows {a,b} and {b,c} give a, b, c.
std::vector<std::string> checked_columns(const Table& table, const std::vector<std::string>& names) {
  std::vector<std::string> out;
  for (const auto& n : names) {
    const Column* c = table.column(n);
    if (!c) {
      throw ApiError::rest(400, "PGRST204", "Could not find the '" + n + "' column of '" + table.name +
                                                "' in the schema cache");
    }
    if (std::find(out.begin(), out.end(), c->name) == out.end()) out.push_back(c->name);
  }
  return out;
}

[[noreturn]] void bad_body(const std::string& why) {
  throw ApiError::rest(400, "PGRST102", why);
}

// Joins the quoted names with ", ", putting `prefix` before each one. With "_j." this gives _j.a,
// _j.b in quoted form.
std::string column_list(const std::vector<std::string>& columns, const std::string& prefix = "") {
  std::string sql;
  for (const auto& c : columns) sql += (sql.empty() ? "" : ", ") + prefix + quote_ident(c);
  return sql;
}

// Without a representation, the core runs alone as a plain command. Otherwise it becomes a CTE
// with a returning clause, read back by rows_query without request filters, because the write
// already applied them, and without a total.
Statement finish_write(Build& b, const Table& table, const std::string& core, const std::string& returning,
                       const WriteOptions& options) {
  Statement s;
  if (!options.representation) {
    s.sql = core;
    s.plain_command = true;
  } else {
    s.sql = "with pgrst_source as (" + core + " returning " + returning + ") " +
            b.rows_query(table, "pgrst_source", false, false);
  }
  s.params = std::move(b.params);
  return s;
}

}  // namespace

// Builds a Postgres array literal in which every element is double-quoted and has its quotes and
// backslashes escaped, so a"b becomes {"a\"b"}. Commas and braces stay literal text, and an empty
// list gives {}.
std::string array_literal(const std::vector<std::string>& values) {
  std::string out = "{";
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i) out += ',';
    out += '"';
    for (char c : values[i]) {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    out += '"';
  }
  return out + "}";
}

Statement SqlBuilder::read(const Table& table, const QueryRequest& query, bool count_total) const {
  Build b(catalog_, query);
  Statement s;
  s.sql = b.rows_query(table, table_ref(table), true, count_total);
  s.params = std::move(b.params);
  return s;
}

Statement SqlBuilder::insert(const Table& table, const QueryRequest& query, const nlohmann::json& body,
                             const WriteOptions& options) const {
  // A single object is treated as a one-row array.
  nlohmann::json rows = body.is_array() ? body : nlohmann::json::array({body});
  if (rows.empty()) bad_body("the body must hold at least one row");
  std::vector<std::string> names;
  for (const auto& row : rows) {
    if (!row.is_object()) bad_body("each row must be a JSON object");
    // Without a columns parameter, the column set is the union of keys across all rows.
    // checked_columns removes the duplicates.
    if (!query.columns) {
      for (const auto& [key, value] : row.items()) names.push_back(key);
    }
  }
  if (query.columns) names = *query.columns;
  std::vector<std::string> columns = checked_columns(table, names);

  Build b(catalog_, query);
  std::string target = table_ref(table);
  std::string core;
  // A body such as {} inserts one row of defaults. Several such rows are rejected.
  if (columns.empty()) {
    if (rows.size() != 1) bad_body("rows without columns can only be inserted one at a time");
    core = "insert into " + target + " default values";
  } else {
    // All rows travel as one JSON parameter. json_populate_recordset leaves missing keys null, and
    // because the insert names the column explicitly, a row lacking a listed key inserts null, not
    // the column default.
    std::string data = b.param(rows.dump()) + "::json";
    core = "insert into " + target + " (" + column_list(columns) + ") select " + column_list(columns, "_j.") +
           " from json_populate_recordset(null::" + target + ", " + data + ") as _j";
  }
  // An upsert targets the on_conflict columns if any are given, otherwise the primary key.
  if (options.resolution != Resolution::none) {
    std::vector<std::string> keys = query.on_conflict.empty() ? table.primary_key : query.on_conflict;
    if (keys.empty()) {
      throw ApiError::rest(400, "PGRST100", "an upsert needs on_conflict columns or a primary key on " + table.name);
    }
    for (const auto& k : keys) {
      if (!table.column(k)) unknown_column(table, k);
    }
    core += " on conflict (" + column_list(keys) + ")";
    // Only non-key columns are overwritten from excluded. If every inserted column is a key, there
    // is nothing to set, so the upsert falls back to do nothing.
    std::vector<std::string> updated;
    for (const auto& c : columns) {
      if (std::find(keys.begin(), keys.end(), c) == keys.end()) updated.push_back(c);
    }
    if (options.resolution == Resolution::ignore_duplicates || updated.empty()) {
      core += " do nothing";
    } else {
      core += " do update set ";
      for (std::size_t i = 0; i < updated.size(); ++i) {
        core += (i ? ", " : "") + quote_ident(updated[i]) + " = excluded." + quote_ident(updated[i]);
      }
    }
  }
  return finish_write(b, table, core, "*", options);
}

Statement SqlBuilder::update(const Table& table, const QueryRequest& query, const nlohmann::json& body,
                             const WriteOptions& options) const {
  // Every key of the object must be a known column.
  if (!body.is_object()) bad_body("the body of an update must be one JSON object");
  std::vector<std::string> names;
  for (const auto& [key, value] : body.items()) names.push_back(key);
  std::vector<std::string> columns = checked_columns(table, names);
  Build b(catalog_, query);
  std::string target = table_ref(table);
  // With no representation, the rows are still selected, but the wrapper keeps only their count
  // and drops the body.
  if (columns.empty()) {
    // Nothing to change: answer the matching rows as they are.
    Statement s;
    s.sql = b.rows_query(table, target, true, false);
    s.params = std::move(b.params);
    if (!options.representation) s.sql = "select null::text, count(*), null::bigint from (" + s.sql + ") as _n";
    return s;
  }
  // The same alias serves the filters and the returning clause.
  std::string a = b.alias();
  std::string where = b.conditions(query.filters, table, a);
  // json_populate_record yields one row _j, which the from clause joins to every target row that
  // matches the filters.
  std::string data = b.param(body.dump()) + "::json";
  std::string core = "update " + target + " as " + a + " set ";
  for (std::size_t i = 0; i < columns.size(); ++i) {
    core += (i ? ", " : "") + quote_ident(columns[i]) + " = _j." + quote_ident(columns[i]);
  }
  core += " from json_populate_record(null::" + target + ", " + data + ") as _j";
  if (!where.empty()) core += " where " + where;
  return finish_write(b, table, core, a + ".*", options);
}

// Deletes the rows matching the request filters, or every row when there are none.
Statement SqlBuilder::remove(const Table& table, const QueryRequest& query, const WriteOptions& options) const {
  Build b(catalog_, query);
  std::string a = b.alias();
  std::string where = b.conditions(query.filters, table, a);
  std::string core = "delete from " + table_ref(table) + " as " + a;
  if (!where.empty()) core += " where " + where;
  return finish_write(b, table, core, a + ".*", options);
}

Statement SqlBuilder::call(const Function& function, const nlohmann::json& args, const QueryRequest& query) const {
  if (!args.is_object()) bad_body("the arguments must be one JSON object");
  // Procedure results accept only a star selection plus limit and offset.
  if (!query.filters.empty() || !query.order.empty() || !query.embeds.empty()) {
    throw ApiError::rest(400, "PGRST100", "filters and ordering on procedure results are not supported");
  }
  for (const auto& item : query.select) {
    if (item.kind != SelectItem::Kind::star) {
      throw ApiError::rest(400, "PGRST100", "column selection on procedure results is not supported");
    }
  }
  Build b(catalog_, query);
  std::string record_columns;
  std::string call_args;
  // Only arguments present in the body are typed and passed by name, in the order of
  // function.args. Omitted ones fall back to the function's defaults.
  for (const auto& arg : function.args) {
    if (!args.contains(arg.name)) continue;
    record_columns += (record_columns.empty() ? "" : ", ") + quote_ident(arg.name) + " " + arg.type;
    call_args += (call_args.empty() ? "" : ", ") + quote_ident(arg.name) + " => _a." + quote_ident(arg.name);
  }
  std::string from_args;
  // With no arguments there is no record source, and the call stands alone.
  if (!record_columns.empty()) {
    from_args = "json_to_record(" + b.param(args.dump()) + "::json) as _a(" + record_columns + ")";
  }
  std::string call = "public." + quote_ident(function.name) + "(" + call_args + ")";
  // The window is used only by the set-returning shapes below.
  std::string window = b.limit_offset(query.limit, query.offset);
  std::string sql;
  // The lateral join lets the call read the _a record that precedes it.
  auto from = [&](const std::string& lateral) {
    if (from_args.empty()) return " from " + lateral;
    return " from " + from_args + ", lateral " + lateral;
  };
  // Result shapes: a function returning nothing gives a null body with count 0. A single scalar
  // goes through to_json and a single row through row_to_json, each with count 1. Sets become
  // arrays of values or of row objects.
  if (function.shape == ReturnShape::nothing) {
    sql = "select null::text, 0::bigint, null::bigint from (select " + call +
          (from_args.empty() ? "" : " from " + from_args) + ") as _v";
  } else if (!function.returns_set && function.shape == ReturnShape::scalar) {
    sql = "select to_json(" + call + ")::text, 1::bigint, null::bigint" + (from_args.empty() ? "" : " from " + from_args);
  } else if (!function.returns_set) {
    sql = "select row_to_json(_r)::text, 1::bigint, null::bigint" + from(call + " as _r");
  } else if (function.shape == ReturnShape::scalar) {
    sql = "select coalesce(json_agg(_w.v), '[]'::json)::text, count(*), null::bigint from (select _r.v" +
          from(call + " as _r(v)") + window + ") as _w";
  } else {
    sql = "select coalesce(json_agg(_w), '[]'::json)::text, count(*), null::bigint from (select _r.*" +
          from(call + " as _r") + window + ") as _w";
  }
  Statement s;
  s.sql = std::move(sql);
  s.params = std::move(b.params);
  return s;
}

// A candidate fits when every given name is one of its parameters and every parameter without a
// default is given. For example, f(a, b default) fits {a} and {a,b} but not {b}. Zero fits give
// 404, and several give 300.
const Function& resolve_function(const Catalog& catalog, const std::string& name,
                                 const std::vector<std::string>& given_args) {
  std::vector<const Function*> fits;
  for (const Function* f : catalog.functions(name)) {
    bool ok = true;
    for (const auto& g : given_args) {
      if (std::none_of(f->args.begin(), f->args.end(), [&](const FunctionArg& a) { return a.name == g; })) ok = false;
    }
    for (const auto& a : f->args) {
      if (!a.has_default && std::find(given_args.begin(), given_args.end(), a.name) == given_args.end()) ok = false;
    }
    if (ok) fits.push_back(f);
  }
  if (fits.size() == 1) return *fits.front();
  std::string list;
  for (const auto& g : given_args) list += (list.empty() ? "" : ", ") + g;
  if (fits.empty()) {
    throw ApiError::rest(404, "PGRST202",
                         "Could not find the function public." + name + "(" + list + ") in the schema cache",
                         "Searched for the function public." + name +
                             (list.empty() ? " without parameters" : " with parameters " + list) +
                             ", but no matches were found in the schema cache.");
  }
  throw ApiError::rest(300, "PGRST203", "Could not choose the best candidate function between several overloads of public." + name);
}

}  // namespace plova::rest
