#pragma once
// Parses the PostgREST query language that supabase-js emits (select lists with embeds, filters,
// logic trees, order, limit/offset) into plain structures. Nothing here touches SQL: names are
// checked against the catalog and values bound as parameters by the SQL builder.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/query_string.hpp"

namespace plova::rest {

struct SelectItem {
  enum class Kind { star, column, embed };
  Kind kind = Kind::column;
  std::string name;   // column, or relation / foreign key for an embed
  std::string alias;  // output key; empty = name
  std::vector<std::string> hints;  // embed disambiguation (constraint or column name)
  bool inner = false;              // !inner: parents without a match are left out
  std::vector<SelectItem> children;

  const std::string& key() const { return alias.empty() ? name : alias; }
};

struct Filter {
  enum class Kind { leaf, all, any };
  Kind kind = Kind::leaf;
  bool negated = false;
  std::string column;
  std::string op;  // eq, neq, gt, gte, lt, lte, like, ilike, match, imatch, is, isdistinct, in, cs, cd, ov
  std::string value;
  std::vector<std::string> list;  // for in
  std::vector<Filter> children;   // for all / any
};

struct OrderTerm {
  enum class Nulls { unspecified, first, last };
  std::string column;
  bool descending = false;
  Nulls nulls = Nulls::unspecified;
};

// Options that address an embedded resource by its path ("author" or "posts.comments").
struct EmbedOptions {
  std::vector<Filter> filters;
  std::vector<OrderTerm> order;
  std::optional<long long> limit;
  std::optional<long long> offset;
};

struct QueryRequest {
  std::vector<SelectItem> select;  // empty = *
  std::vector<Filter> filters;     // all must hold
  std::vector<OrderTerm> order;
  std::optional<long long> limit;
  std::optional<long long> offset;
  std::vector<std::string> on_conflict;
  std::optional<std::vector<std::string>> columns;
  std::map<std::string, EmbedOptions> embeds;
  std::vector<std::pair<std::string, std::string>> rpc_args;  // unreserved keys of an rpc GET
};

// Hard limits against hostile input.
inline constexpr std::size_t kMaxDepth = 8;
inline constexpr std::size_t kMaxItems = 1000;
inline constexpr std::size_t kMaxListValues = 10000;

// All throw ApiError 400 PGRST100 on malformed input.
std::vector<SelectItem> parse_select(std::string_view text);
Filter parse_filter(std::string_view column, std::string_view expression);
// `op` is "and" / "or" (optionally "not.and" / "not.or"), value "(a.eq.1,b.gt.2)".
Filter parse_logic(std::string_view op, std::string_view value);
std::vector<OrderTerm> parse_order(std::string_view text);
std::vector<std::string> parse_column_list(std::string_view text);
long long parse_count(std::string_view name, std::string_view text);

// Splits the whole query string. For rpc calls the unreserved keys are arguments, not filters.
QueryRequest parse_query_request(const QueryParams& params, bool rpc_get);

}  // namespace plova::rest
