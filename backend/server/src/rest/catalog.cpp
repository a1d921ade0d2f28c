/*
 * Turns a JSON description of schema public into lookup structures. Tables are keyed by name,
 * foreign keys are kept in one flat list, and functions sit in a multimap so that overloads
 * sharing a name stay together. table() and functions() return pointers into the catalog, so those
 * pointers are valid only while the Catalog object lives. quote_ident wraps a catalog name as a
 * double-quoted SQL identifier.
 */
#include "rest/catalog.hpp"

namespace plova::rest {

// Scans the columns in declaration order and returns the first one with an equal name; nullptr
// means the table has no such column.
const Column* Table::column(std::string_view name) const {
  for (const auto& c : columns) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

// Missing top-level arrays default to empty, so an empty object yields an empty catalog. A missing
// required key such as a name or a foreign key's columns throws from at(). Defaults are insertable
// true, column type "text" and shape "scalar".
Catalog Catalog::from_json(const nlohmann::json& doc) {
  Catalog catalog;
  for (const auto& t : doc.value("tables", nlohmann::json::array())) {
    Table table;
    table.name = t.at("name").get<std::string>();
    table.insertable = t.value("insertable", true);
    for (const auto& c : t.value("columns", nlohmann::json::array())) {
      table.columns.push_back({c.at("name").get<std::string>(), c.value("type", "text")});
    }
    table.primary_key = t.value("primary_key", std::vector<std::string>{});
    // emplace keeps the first table when two share a name, so a later duplicate is dropped.
    catalog.tables_.emplace(table.name, std::move(table));
  }
  for (const auto& f : doc.value("foreign_keys", nlohmann::json::array())) {
    catalog.foreign_keys_.push_back({f.at("name").get<std::string>(), f.at("table").get<std::string>(),
                                     f.at("columns").get<std::vector<std::string>>(),
                                     f.at("ref_table").get<std::string>(),
                                     f.at("ref_columns").get<std::vector<std::string>>()});
  }
  for (const auto& f : doc.value("functions", nlohmann::json::array())) {
    Function fn;
    fn.name = f.at("name").get<std::string>();
    fn.returns_set = f.value("returns_set", false);
    std::string shape = f.value("shape", "scalar");
    // Any shape text other than "nothing" or "row", including unknown text, maps to scalar.
    fn.shape = shape == "nothing" ? ReturnShape::nothing : shape == "row" ? ReturnShape::row : ReturnShape::scalar;
    for (const auto& a : f.value("args", nlohmann::json::array())) {
      fn.args.push_back({a.at("name").get<std::string>(), a.at("type").get<std::string>(), a.value("has_default", false)});
    }
    // A multimap keeps every overload of a name, in insertion order.
    catalog.functions_.emplace(fn.name, std::move(fn));
  }
  return catalog;
}

const Table* Catalog::table(std::string_view name) const {
  auto it = tables_.find(name);
  return it == tables_.end() ? nullptr : &it->second;
}

std::vector<const Function*> Catalog::functions(std::string_view name) const {
  std::vector<const Function*> out;
  // Lookup by string_view works because the map uses the transparent std::less<> comparator.
  auto [first, last] = functions_.equal_range(name);
  for (auto it = first; it != last; ++it) out.push_back(&it->second);
  return out;
}

// Doubles each embedded quote and wraps the whole name, so a"b becomes "a""b".
std::string quote_ident(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

}  // namespace plova::rest
