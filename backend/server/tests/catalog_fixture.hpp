/*
 * Builds a fixed catalog from a JSON description for builder tests, so each test starts from the
 * same tables, foreign keys and functions.
 */
#pragma once
// A small catalog for builder tests: authors have posts; a post has an author and an editor.
#include "rest/catalog.hpp"

inline plova::rest::Catalog test_catalog() {
  // posts points at authors through two foreign keys, author_id and editor_id, giving two paths
  // between the same pair of tables; notes has an empty primary key; the functions cover a scalar
  // with one defaulted argument, one with no result, and one returning a set of rows.
  return plova::rest::Catalog::from_json(nlohmann::json::parse(R"({
    "tables": [
      {"name": "authors", "columns": [{"name": "id", "type": "bigint"}, {"name": "name", "type": "text"}],
       "primary_key": ["id"]},
      {"name": "posts", "columns": [{"name": "id", "type": "bigint"}, {"name": "title", "type": "text"},
                                    {"name": "score", "type": "integer"}, {"name": "author_id", "type": "bigint"},
                                    {"name": "editor_id", "type": "bigint"}, {"name": "tags", "type": "text[]"}],
       "primary_key": ["id"]},
      {"name": "notes", "columns": [{"name": "a", "type": "text"}], "primary_key": []}
    ],
    "foreign_keys": [
      {"name": "posts_author_id_fkey", "table": "posts", "columns": ["author_id"], "ref_table": "authors", "ref_columns": ["id"]},
      {"name": "posts_editor_id_fkey", "table": "posts", "columns": ["editor_id"], "ref_table": "authors", "ref_columns": ["id"]}
    ],
    "functions": [
      {"name": "add", "returns_set": false, "shape": "scalar",
       "args": [{"name": "a", "type": "integer"}, {"name": "b", "type": "integer", "has_default": true}]},
      {"name": "ping", "returns_set": false, "shape": "nothing", "args": []},
      {"name": "posts_by", "returns_set": true, "shape": "row", "args": [{"name": "author", "type": "text"}]}
    ]
  })"));
}
