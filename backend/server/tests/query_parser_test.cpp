/*
 * Tests the query parsers for select lists, column filters, and/or trees, order terms and whole
 * query strings. Refusals are checked by the ApiError code PGRST100, not the message, and several
 * cases bound nesting depth and list length.
 */
#include <gtest/gtest.h>

#include "core/api_error.hpp"
#include "rest/query_parser.hpp"

using namespace plova;
using namespace plova::rest;

namespace {
// Runs f and returns the code of the ApiError it throws, or "no error" when it returns normally;
// other exception types pass through and fail the test.
std::string error_code_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const ApiError& e) {
    return e.code();
  }
  return "no error";
}
}  // namespace

TEST(SelectParser, ColumnsAliasesAndEmbeds) {
  // Five items: two columns, an embed aliased writer hinted by author_id, an inner embed named
  // editor_id with no hints, and a star.
  auto items = parse_select("id, title,writer:authors!author_id(name),editor:editor_id!inner(id,name),*");
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[0].kind, SelectItem::Kind::column);
  EXPECT_EQ(items[1].name, "title");
  EXPECT_EQ(items[2].kind, SelectItem::Kind::embed);
  EXPECT_EQ(items[2].alias, "writer");
  EXPECT_EQ(items[2].name, "authors");
  EXPECT_EQ(items[2].hints, std::vector<std::string>{"author_id"});
  ASSERT_EQ(items[2].children.size(), 1u);
  EXPECT_EQ(items[2].children[0].name, "name");
  EXPECT_TRUE(items[3].inner);
  EXPECT_TRUE(items[3].hints.empty());
  EXPECT_EQ(items[4].kind, SelectItem::Kind::star);
  EXPECT_EQ(parse_select("\"odd name\"")[0].name, "odd name");
}

TEST(SelectParser, RefusesMalformedAndHostileLists) {
  const char* bad[] = {
      "id; drop table posts",  // ';' is a name character, but ' ' then 'drop' is unexpected
      "id,",                   "a(b",  "a)b", "x:", "!inner(a)", "a::text", "data->x", "...authors(name)",
      "\"unterminated",        "a!(b)",
  };
  for (const char* text : bad) {
    EXPECT_EQ(error_code_of([&] { parse_select(text); }), "PGRST100") << text;
  }
}

// Fifty nested levels are refused while the four levels of a(b(c(d))) parse, so the depth limit
// lies between the two.
TEST(SelectParser, DeepNestingIsRefused) {
  std::string deep;
  for (int i = 0; i < 50; ++i) deep += "a(";
  deep += "b";
  for (int i = 0; i < 50; ++i) deep += ")";
  EXPECT_EQ(error_code_of([&] { parse_select(deep); }), "PGRST100");
  std::string ok = "a(b(c(d)))";
  EXPECT_NO_THROW(parse_select(ok));
}

TEST(FilterParser, OperatorsAndValues) {
  struct Case {
    const char* expr;
    const char* op;
    const char* value;
    bool negated;
  };
  // Everything after the operator is kept as text, dots, quotes and semicolons included; is values
  // are lowercased, and eq. alone gives an empty value.
  const Case cases[] = {
      {"eq.5", "eq", "5", false},
      {"not.eq.5", "eq", "5", true},
      {"like.*a.b*", "like", "*a.b*", false},
      {"eq.it's; drop table x", "eq", "it's; drop table x", false},
      {"is.NULL", "is", "null", false},
      {"cs.{a,b}", "cs", "{a,b}", false},
      {"eq.", "eq", "", false},
  };
  for (const auto& c : cases) {
    Filter f = parse_filter("col", c.expr);
    EXPECT_EQ(f.op, c.op) << c.expr;
    EXPECT_EQ(f.value, c.value) << c.expr;
    EXPECT_EQ(f.negated, c.negated) << c.expr;
  }
  // Commas split items unless quoted, a backslash escapes a quote, quotes are stripped, and a
  // trailing comma adds an empty item.
  Filter in = parse_filter("col", R"(in.(1,"a,b","c\"d",))");
  EXPECT_EQ(in.list, (std::vector<std::string>{"1", "a,b", "c\"d", ""}));
  EXPECT_TRUE(parse_filter("col", "in.()").list.empty());
}

TEST(FilterParser, RefusesUnknownOperatorsBadListsAndNul) {
  const char* bad[] = {"nonsense.1", "eq", "fts(english).cat", "in.(1,2", "in.1,2", "is.maybe", "in.(\"open)"};
  for (const char* text : bad) {
    EXPECT_EQ(error_code_of([&] { parse_filter("col", text); }), "PGRST100") << text;
  }
  EXPECT_EQ(error_code_of([&] { parse_filter("col", std::string("eq.a\0b", 6)); }), "PGRST100");
  // A list of 20,001 items is refused, so the item limit is below that count.
  std::string many = "in.(";
  for (int i = 0; i < 20000; ++i) many += "1,";
  many += "1)";
  EXPECT_EQ(error_code_of([&] { parse_filter("col", many); }), "PGRST100");
}

TEST(LogicParser, NestedTreesWithQuotedValues) {
  // Four children: a filter, an and group, a quoted value whose comma and parenthesis stay
  // literal, and a negated or group.
  Filter f = parse_logic("or", R"~((a.eq.1,and(b.gt.2,c.not.in.(3,4)),d.eq."x,y)",not.or(e.is.null,f.lt.0)))~");
  EXPECT_EQ(f.kind, Filter::Kind::any);
  ASSERT_EQ(f.children.size(), 4u);
  EXPECT_EQ(f.children[1].kind, Filter::Kind::all);
  EXPECT_EQ(f.children[1].children[1].list, (std::vector<std::string>{"3", "4"}));
  EXPECT_TRUE(f.children[1].children[1].negated);
  EXPECT_EQ(f.children[2].value, "x,y)");
  EXPECT_TRUE(f.children[3].negated);
  EXPECT_EQ(f.children[3].kind, Filter::Kind::any);
}

TEST(LogicParser, RefusesUnbalancedAndTooDeep) {
  for (const char* text : {"(a.eq.1", "a.eq.1)", "(a.eq.1,)", "(a)", "(a.eq.\"1)"}) {
    EXPECT_EQ(error_code_of([&] { parse_logic("or", text); }), "PGRST100") << text;
  }
  // Forty nested or groups inside the outer parentheses exceed the depth limit.
  std::string deep = "(";
  for (int i = 0; i < 40; ++i) deep += "or(";
  deep += "a.eq.1";
  for (int i = 0; i < 40; ++i) deep += ")";
  deep += ")";
  EXPECT_EQ(error_code_of([&] { parse_logic("or", deep); }), "PGRST100");
}

TEST(OrderParser, DirectionsAndNulls) {
  // A term without a direction is ascending; a quoted column keeps its space.
  auto terms = parse_order("score.desc.nullslast,name,\"odd col\".asc.nullsfirst");
  ASSERT_EQ(terms.size(), 3u);
  EXPECT_TRUE(terms[0].descending);
  EXPECT_EQ(terms[0].nulls, OrderTerm::Nulls::last);
  EXPECT_FALSE(terms[1].descending);
  EXPECT_EQ(terms[2].column, "odd col");
  EXPECT_EQ(terms[2].nulls, OrderTerm::Nulls::first);
  for (const char* text : {"score.sideways", "score.desc.nullslast.extra", ".desc"}) {
    EXPECT_EQ(error_code_of([&] { parse_order(text); }), "PGRST100") << text;
  }
}

TEST(QueryRequest, SplitsReservedKeysFiltersAndEmbedOptions) {
  // Only score and or become top-level filters; apikey is not counted, and posts.order and
  // posts.score go to the posts embed.
  QueryParams params{{"select", "id,posts(id)"}, {"score", "gt.3"}, {"or", "(a.eq.1,b.eq.2)"},
                     {"limit", "10"},            {"offset", "5"},   {"posts.order", "id.desc"},
                     {"posts.score", "lt.9"},    {"apikey", "x"},   {"columns", "\"a\",\"b\""}};
  QueryRequest q = parse_query_request(params, false);
  EXPECT_EQ(q.filters.size(), 2u);
  EXPECT_EQ(*q.limit, 10);
  EXPECT_EQ(*q.offset, 5);
  ASSERT_EQ(q.embeds.count("posts"), 1u);
  EXPECT_EQ(q.embeds["posts"].order.size(), 1u);
  EXPECT_EQ(q.embeds["posts"].filters.size(), 1u);
  EXPECT_EQ(*q.columns, (std::vector<std::string>{"a", "b"}));

  // With the rpc flag set each parameter becomes a function argument and no filters are produced.
  QueryRequest rpc = parse_query_request({{"a", "1"}, {"b", "x;y"}}, true);
  EXPECT_EQ(rpc.rpc_args.size(), 2u);
  EXPECT_TRUE(rpc.filters.empty());

  // Negative, exponent, overflowing, non-numeric and empty limits are all refused.
  for (const char* limit : {"-1", "1e3", "99999999999999999999", "ten", ""}) {
    EXPECT_EQ(error_code_of([&] { parse_query_request({{"limit", limit}}, false); }), "PGRST100") << limit;
  }
}
