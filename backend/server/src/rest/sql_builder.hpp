#pragma once
// Turns parsed REST requests into one SQL statement each. Table, column and procedure names come
// from the catalog (quoted); every value and every output key the client chose is a bound parameter.
//
// Each statement answers one row: (body text = JSON, rows bigint = rows in the body or affected,
// total bigint = the exact count when asked for, else null). A `plain_command` statement answers
// nothing and its affected-row count comes from the command tag.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "rest/catalog.hpp"
#include "rest/query_parser.hpp"

namespace plova::rest {

struct Statement {
  std::string sql;
  std::vector<std::optional<std::string>> params;
  bool plain_command = false;
};

enum class Resolution { none, merge_duplicates, ignore_duplicates };

struct WriteOptions {
  bool representation = false;
  Resolution resolution = Resolution::none;
};

class SqlBuilder {
 public:
  explicit SqlBuilder(const Catalog& catalog) : catalog_(catalog) {}

  Statement read(const Table& table, const QueryRequest& query, bool count_total) const;
  Statement insert(const Table& table, const QueryRequest& query, const nlohmann::json& body,
                   const WriteOptions& options) const;
  Statement update(const Table& table, const QueryRequest& query, const nlohmann::json& body,
                   const WriteOptions& options) const;
  Statement remove(const Table& table, const QueryRequest& query, const WriteOptions& options) const;
  // `args` is the JSON object of named arguments.
  Statement call(const Function& function, const nlohmann::json& args, const QueryRequest& query) const;

 private:
  const Catalog& catalog_;
};

// Picks the procedure whose argument names fit the given ones; PGRST202 (404) when none does.
const Function& resolve_function(const Catalog& catalog, const std::string& name,
                                 const std::vector<std::string>& given_args);

// A PostgreSQL array literal for the given values (each quoted and escaped), bound as one parameter.
std::string array_literal(const std::vector<std::string>& values);

}  // namespace plova::rest
