/*
 * Tests SqlBuilder against the catalog from test_catalog(). Its read, insert, update, remove and
 * call methods turn a parsed query request into a Statement of SQL text plus bound params. The
 * tests check that user values and output keys land only in params and that unknown names fail
 * with database or PGRST codes. They also cover how embeds follow foreign keys and how
 * WriteOptions shape write statements.
 */
#include <gtest/gtest.h>

#include "catalog_fixture.hpp"
#include "core/api_error.hpp"
#include "rest/sql_builder.hpp"

using namespace plova;
using namespace plova::rest;

namespace {

// Members are initialized in declaration order, so catalog is built before builder and before the
// posts and authors references read from it.
struct Fixture : ::testing::Test {
  Catalog catalog = test_catalog();
  SqlBuilder builder{catalog};
  const Table& posts = *catalog.table("posts");
  const Table& authors = *catalog.table("authors");

  // Parses params with the flag false and builds a read of posts; count also asks for a row count.
  Statement read(const QueryParams& params, bool count = false) {
    return builder.read(posts, parse_query_request(params, false), count);
  }
};

// Returns the code of the ApiError that f throws, or "no error" when it returns; any other
// exception escapes and fails the test.
std::string code_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const ApiError& e) {
    return e.code();
  }
  return "no error";
}

// Params entries can be empty, so each is tested before its value is compared.
bool has_param(const Statement& s, const std::string& value) {
  for (const auto& p : s.params) {
    if (p && *p == value) return true;
  }
  return false;
}

}  // namespace

TEST_F(Fixture, ValuesAndOutputKeysAreBoundNeverSpliced) {
  const std::string hostile = "x'); drop table posts; --";
  // The or group turns like's "*" into "%" and in.(1,2) into the array literal {"1","2"}, and both
  // are bound as params.
  Statement q = read({{"select", "id,title"}, {"title", "eq." + hostile}, {"or", "(title.like.\"*" + hostile + "*\",score.in.(1,2))"}});
  EXPECT_EQ(q.sql.find("drop table"), std::string::npos);
  EXPECT_TRUE(has_param(q, hostile));
  EXPECT_TRUE(has_param(q, "%" + hostile + "%"));
  EXPECT_TRUE(has_param(q, "{\"1\",\"2\"}"));
  // Output keys (aliases) are parameters too.
  Statement aliased = read({{"select", "evil';drop_key:title"}});
  EXPECT_EQ(aliased.sql.find("evil"), std::string::npos);
  EXPECT_TRUE(has_param(aliased, "evil';drop_key"));
  // A 100000-byte value still yields SQL under 2000 bytes, so the value lives only in params.
  const std::string huge(100000, 'z');
  Statement big = read({{"title", "eq." + huge}});
  EXPECT_LT(big.sql.size(), 2000u);
  EXPECT_TRUE(has_param(big, huge));
}

TEST_F(Fixture, UnknownNamesAreRefusedWithTheDatabaseCode) {
  // 42703 is PostgreSQL's undefined_column code, raised here for an unknown column in select, a
  // filter, order or an or group.
  EXPECT_EQ(code_of([&] { read({{"select", "id,nope"}}); }), "42703");
  EXPECT_EQ(code_of([&] { read({{"nope", "eq.1"}}); }), "42703");
  EXPECT_EQ(code_of([&] { read({{"order", "nope.desc"}}); }), "42703");
  EXPECT_EQ(code_of([&] { read({{"or", "(id.eq.1,nope.eq.2)"}}); }), "42703");
  // A quote inside a select name fails as a parse error, not as an unknown column.
  EXPECT_EQ(code_of([&] { read({{"select", "id\"; drop table posts; --"}}); }), "PGRST100");
  EXPECT_EQ(code_of([&] { read({{"select", "id,unrelated(id)"}}); }), "PGRST200");
  EXPECT_EQ(code_of([&] { read({{"select", "id"}, {"authors.name", "eq.x"}}); }), "PGRST108");
}

TEST_F(Fixture, EmbedsFollowForeignKeysAndNeedHintsWhenAmbiguous) {
  // writer:author_id(name) embeds authors through the author_id column under the key "writer".
  Statement by_column = read({{"select", "id,writer:author_id(name)"}});
  EXPECT_NE(by_column.sql.find("from public.\"authors\""), std::string::npos);
  EXPECT_NE(by_column.sql.find(".\"author_id\""), std::string::npos);
  Statement by_hint = read({{"select", "id,authors!posts_editor_id_fkey(name)"}});
  EXPECT_NE(by_hint.sql.find(".\"editor_id\""), std::string::npos);
  // posts reaches authors through both author_id and editor_id, so a bare authors(name) is
  // ambiguous and needs a !hint.
  EXPECT_EQ(code_of([&] { read({{"select", "id,authors(name)"}}); }), "PGRST201");

  // A one-to-many embed from authors aggregates posts with json_agg; posts.order and posts.limit
  // apply inside the embed, and the limit is bound as a param.
  Statement many = builder.read(authors, parse_query_request({{"select", "name,posts!author_id(title)"},
                                                              {"posts.order", "title.desc"},
                                                              {"posts.limit", "2"}}, false), false);
  EXPECT_NE(many.sql.find("json_agg"), std::string::npos);
  EXPECT_NE(many.sql.find("desc"), std::string::npos);
  EXPECT_TRUE(has_param(many, "2"));
  // !inner turns the embed into an exists filter on the parent rows.
  Statement inner = builder.read(authors, parse_query_request({{"select", "name,posts!author_id!inner(title)"}}, false), false);
  EXPECT_NE(inner.sql.find("exists (select 1"), std::string::npos);
}

TEST_F(Fixture, CountAndLimitAreParameters) {
  // count=true adds a count(*) over posts; nullslast becomes "nulls last"; limit and offset are
  // bound, not spliced.
  Statement s = read({{"limit", "10"}, {"offset", "20"}, {"order", "score.desc.nullslast"}}, true);
  EXPECT_TRUE(has_param(s, "10"));
  EXPECT_TRUE(has_param(s, "20"));
  EXPECT_NE(s.sql.find("desc nulls last"), std::string::npos);
  EXPECT_NE(s.sql.find("count(*) from public.\"posts\""), std::string::npos);
}

TEST_F(Fixture, InsertUpsertUpdateDelete) {
  // With the first WriteOptions field true, the insert returns rows through a "with pgrst_source"
  // query; WriteOptions{} instead gives a plain_command with no returning clause.
  WriteOptions rep{true, Resolution::none};
  // All rows go in as one JSON param expanded by json_populate_recordset, so the quote in a'b
  // never reaches the SQL.
  nlohmann::json rows = nlohmann::json::parse(R"([{"title":"a'b","score":1},{"title":"c"}])");
  Statement ins = builder.insert(posts, parse_query_request({}, false), rows, rep);
  EXPECT_NE(ins.sql.find("json_populate_recordset"), std::string::npos);
  EXPECT_TRUE(has_param(ins, rows.dump()));
  EXPECT_NE(ins.sql.find("with pgrst_source"), std::string::npos);

  Statement minimal = builder.insert(posts, parse_query_request({}, false), rows, WriteOptions{});
  EXPECT_TRUE(minimal.plain_command);
  EXPECT_EQ(minimal.sql.find("returning"), std::string::npos);

  // merge_duplicates with on_conflict=id updates each given non-key column from excluded.
  Statement upsert = builder.insert(posts, parse_query_request({{"on_conflict", "id"}}, false),
                                    nlohmann::json{{"id", 1}, {"title", "x"}}, WriteOptions{false, Resolution::merge_duplicates});
  EXPECT_NE(upsert.sql.find("on conflict (\"id\") do update set \"title\" = excluded.\"title\""), std::string::npos);
  // Without on_conflict, the conflict target here is still "id".
  Statement ignore = builder.insert(posts, parse_query_request({}, false), nlohmann::json{{"id", 1}},
                                    WriteOptions{false, Resolution::ignore_duplicates});
  EXPECT_NE(ignore.sql.find("on conflict (\"id\") do nothing"), std::string::npos);

  EXPECT_EQ(code_of([&] { builder.insert(posts, parse_query_request({}, false), nlohmann::json{{"nope", 1}}, rep); }), "PGRST204");
  EXPECT_EQ(code_of([&] { builder.insert(posts, parse_query_request({}, false), nlohmann::json::array({1}), rep); }), "PGRST102");
  EXPECT_EQ(code_of([&] { builder.insert(*catalog.table("notes"), parse_query_request({}, false), nlohmann::json{{"a", "x"}},
                                         WriteOptions{false, Resolution::merge_duplicates}); }),
            "PGRST100");

  Statement upd = builder.update(posts, parse_query_request({{"id", "eq.3"}}, false), nlohmann::json{{"score", 2}}, rep);
  EXPECT_NE(upd.sql.find("update public.\"posts\""), std::string::npos);
  EXPECT_TRUE(has_param(upd, "3"));
  // An empty array body for update is refused as PGRST102, like a non-object row in insert.
  EXPECT_EQ(code_of([&] { builder.update(posts, parse_query_request({}, false), nlohmann::json::array(), rep); }), "PGRST102");

  Statement del = builder.remove(posts, parse_query_request({{"id", "in.(1,2)"}}, false), WriteOptions{});
  // rfind at position 0 checks that the SQL starts with the delete.
  EXPECT_EQ(del.sql.rfind("delete from public.\"posts\"", 0), 0u);
  EXPECT_TRUE(del.plain_command);
}

TEST_F(Fixture, ProcedureCallsUseCatalogNamesAndTypes) {
  // resolve_function picks the add whose parameters cover the given names; "b" alone, an extra
  // "c", or a name with extra text matches none (PGRST202).
  const Function& add = resolve_function(catalog, "add", {"a"});
  // Arguments are read from one JSON param through json_to_record typed from the catalog, so the
  // text stays a value.
  Statement s = builder.call(add, nlohmann::json{{"a", "1); drop table posts; --"}}, parse_query_request({}, false));
  EXPECT_NE(s.sql.find("json_to_record"), std::string::npos);
  EXPECT_NE(s.sql.find("\"a\" integer"), std::string::npos);
  EXPECT_EQ(s.sql.find("\"b\""), std::string::npos) << "arguments not given keep their defaults";
  EXPECT_EQ(s.sql.find("drop table"), std::string::npos);

  EXPECT_EQ(code_of([&] { resolve_function(catalog, "add", {"b"}); }), "PGRST202");
  EXPECT_EQ(code_of([&] { resolve_function(catalog, "add", {"a", "c"}); }), "PGRST202");
  EXPECT_EQ(code_of([&] { resolve_function(catalog, "add; drop", {"a"}); }), "PGRST202");
  // ping takes no arguments, so nothing is bound.
  Statement ping = builder.call(resolve_function(catalog, "ping", {}), nlohmann::json::object(), parse_query_request({}, false));
  EXPECT_TRUE(ping.params.empty());
  const Function& rows = resolve_function(catalog, "posts_by", {"author"});
  Statement limited = builder.call(rows, nlohmann::json{{"author", "x"}}, parse_query_request({{"limit", "1"}}, false));
  EXPECT_TRUE(has_param(limited, "1"));
  // A row-returning function accepts limit, but a column filter on its call fails with PGRST100.
  EXPECT_EQ(code_of([&] { builder.call(rows, nlohmann::json{{"author", "x"}}, parse_query_request({{"id", "eq.1"}}, false)); }),
            "PGRST100");
}

// array_literal double-quotes every element and backslash-escapes quotes and backslashes, so
// "NULL" stays a string and "b,c" stays one element.
TEST(ArrayLiteral, QuotesAndEscapesEveryElement) {
  EXPECT_EQ(array_literal({}), "{}");
  EXPECT_EQ(array_literal({"a", "b,c", "d\"e", "f\\g", "NULL"}), R"({"a","b,c","d\"e","f\\g","NULL"})");
}
