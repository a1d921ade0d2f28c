#pragma once
// What the REST module knows about the database: the tables, views and procedures of schema public.
// Names that reach SQL text come from here, never from the request.
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace plova::rest {

struct Column {
  std::string name;
  std::string type;  // format_type() text, e.g. "uuid", "timestamp with time zone"
};

struct ForeignKey {
  std::string name;
  std::string table;
  std::vector<std::string> columns;
  std::string ref_table;
  std::vector<std::string> ref_columns;
};

struct Table {
  std::string name;
  bool insertable = true;  // false for views we cannot write through
  std::vector<Column> columns;
  std::vector<std::string> primary_key;

  const Column* column(std::string_view name) const;
};

struct FunctionArg {
  std::string name;
  std::string type;
  bool has_default = false;
};

enum class ReturnShape { nothing, scalar, row };

struct Function {
  std::string name;
  std::vector<FunctionArg> args;  // input arguments in declaration order
  bool returns_set = false;
  ReturnShape shape = ReturnShape::scalar;
};

class Catalog {
 public:
  // Built from the JSON document the catalog query answers (see catalog_loader.cpp); tests build it from literals.
  static Catalog from_json(const nlohmann::json& doc);

  const Table* table(std::string_view name) const;
  const std::vector<ForeignKey>& foreign_keys() const { return foreign_keys_; }
  std::vector<const Function*> functions(std::string_view name) const;

 private:
  std::map<std::string, Table, std::less<>> tables_;
  std::vector<ForeignKey> foreign_keys_;
  std::multimap<std::string, Function, std::less<>> functions_;
};

// Quotes a catalog name as an SQL identifier. Only ever called with names taken from the catalog.
std::string quote_ident(std::string_view name);

}  // namespace plova::rest
