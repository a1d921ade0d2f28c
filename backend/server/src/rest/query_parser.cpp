/*
 * Turns PostgREST-style query parameters into SelectItem, Filter, OrderTerm and QueryRequest
 * values without building any SQL. parse_query_request walks the parameters in order: reserved
 * keys go to their own parsers, keys of an rpc GET become arguments, and the rest become filters
 * or logic trees. Dotted keys are routed to the EmbedOptions of the named embed path. Every entry
 * point rejects NUL bytes first, and all malformed input throws through fail() as 400 PGRST100.
 * kMaxDepth, kMaxItems and kMaxListValues cap nesting, item counts and list lengths.
 */
#include "rest/query_parser.hpp"

#include <algorithm>
#include <array>
#include <cctype>

#include "core/api_error.hpp"

namespace plova::rest {

namespace {

// An empty details string becomes JSON null, so the error carries no empty details field.
[[noreturn]] void fail(const std::string& what, const std::string& details = {}) {
  throw ApiError::rest(400, "PGRST100", what, details.empty() ? nlohmann::json(nullptr) : nlohmann::json(details));
}

void check_text(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) fail("invalid character in request", "NUL bytes are not allowed");
}

// A name character: anything that is not part of the query language's punctuation or a blank.
bool name_char(char c) {
  // Because '-' ends a bare name, a name containing a hyphen has to be written quoted.
  return !(c == ',' || c == '.' || c == ':' || c == '(' || c == ')' || c == '!' || c == '"' || c == ' ' ||
           c == '\t' || c == '\n' || c == '\r' || c == '-' || c == '>' || c == '*' || c == '\0');
}

// A recursive-descent parser over one select string. pos_ is the shared cursor. count_ counts
// items across all nesting levels, so kMaxItems bounds the whole tree rather than each list.
class SelectParser {
 public:
  explicit SelectParser(std::string_view text) : text_(text) {}

  std::vector<SelectItem> parse() {
    auto items = list(0);
    skip_blanks();
    // Anything other than blanks left after the top-level list is an error, for example a stray
    // ')'.
    if (pos_ != text_.size()) error("unexpected \"" + std::string(1, text_[pos_]) + "\"");
    return items;
  }

 private:
  [[noreturn]] void error(const std::string& what) {
    // The echoed select text is cut to 200 characters to bound the size of the error.
    fail("failed to parse select parameter (" + std::string(text_.substr(0, 200)) + ")",
         what + " at position " + std::to_string(pos_));
  }

  void skip_blanks() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n')) ++pos_;
  }

  bool take(char c) {
    skip_blanks();
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }

  // A quoted name takes every character up to the next '"' with no escapes, so it cannot contain a
  // quote. An empty quoted name is refused.
  std::string name() {
    skip_blanks();
    if (pos_ < text_.size() && text_[pos_] == '"') {
      ++pos_;
      std::string out;
      while (pos_ < text_.size() && text_[pos_] != '"') out += text_[pos_++];
      if (pos_ >= text_.size()) error("unterminated quoted name");
      ++pos_;
      if (out.empty()) error("empty name");
      return out;
    }
    std::size_t start = pos_;
    while (pos_ < text_.size() && name_char(text_[pos_])) ++pos_;
    if (start == pos_) error("name expected");
    return std::string(text_.substr(start, pos_ - start));
  }

  std::vector<SelectItem> list(std::size_t depth) {
    // depth counts embed nesting. With kMaxDepth 8, depths 0 to 8 are allowed, which is nine
    // levels of lists.
    if (depth > kMaxDepth) error("embedding is nested too deeply");
    std::vector<SelectItem> items;
    do {
      if (++count_ > kMaxItems) error("too many select items");
      items.push_back(item(depth));
    } while (take(','));
    return items;
  }

  SelectItem item(std::size_t depth) {
    SelectItem it;
    if (take('*')) {
      it.kind = SelectItem::Kind::star;
      return it;
    }
    skip_blanks();
    if (text_.substr(pos_, 3) == "...") error("spreading embedded resources is not supported");
    std::string first = name();
    skip_blanks();
    // A single ':' introduces an alias, while '::' is left for the cast check below. For example,
    // "writer:author(name)" gives alias writer and name author.
    if (pos_ < text_.size() && text_[pos_] == ':' && (pos_ + 1 >= text_.size() || text_[pos_ + 1] != ':')) {
      ++pos_;
      it.alias = std::move(first);
      first = name();
    }
    it.name = std::move(first);
    skip_blanks();
    if (pos_ + 1 < text_.size() && text_[pos_] == ':' && text_[pos_ + 1] == ':') error("casts are not supported");
    if (pos_ + 1 < text_.size() && text_[pos_] == '-' && text_[pos_ + 1] == '>') error("JSON paths are not supported");
    bool embed = false;
    // Each '!' marks an embed. "inner" sets inner, "left" is the default and is dropped, and any
    // other hint is kept for disambiguation. For example, "author!fk_posts!inner(name)" gives
    // hints {fk_posts} and inner true.
    while (take('!')) {
      embed = true;
      std::string hint = name();
      if (hint == "inner") {
        it.inner = true;
      } else if (hint != "left") {
        it.hints.push_back(std::move(hint));
      }
    }
    // An empty "()" is accepted and leaves children empty. A hint without a following '(' is an
    // error.
    if (take('(')) {
      embed = true;
      skip_blanks();
      if (pos_ < text_.size() && text_[pos_] == ')') {
        ++pos_;
      } else {
        it.children = list(depth + 1);
        if (!take(')')) error("\")\" expected");
      }
    } else if (embed) {
      error("\"(\" expected after the embed hint");
    }
    it.kind = embed ? SelectItem::Kind::embed : SelectItem::Kind::column;
    return it;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t count_ = 0;
};

// The operator names accepted in filters; a name not in this list is rejected in leaf().
const std::array<std::string_view, 16> kOperators{"eq",   "neq",   "gt", "gte",        "lt", "lte", "like", "ilike",
                                                   "match", "imatch", "is", "isdistinct", "in", "cs",  "cd",   "ov"};

bool known_operator(std::string_view op) {
  return std::find(kOperators.begin(), kOperators.end(), op) != kOperators.end();
}

// Reads one value of a list: "quoted, with \\ escapes" or plain up to the next ',' or ')'.
std::vector<std::string> parse_list(std::string_view text) {
  // The input must be the whole "(...)", and "()" yields an empty list. Quoted values use '\' to
  // escape the next character. Unquoted values run to the next ',' and keep blanks and backslashes
  // as typed. For example, (1,"a,b",x) gives 1, a,b and x, and a trailing comma adds an empty
  // value.
  if (text.size() < 2 || text.front() != '(' || text.back() != ')') fail("\"in\" needs a list in parentheses");
  std::string_view inner = text.substr(1, text.size() - 2);
  std::vector<std::string> values;
  if (inner.empty()) return values;
  std::size_t i = 0;
  while (true) {
    std::string value;
    if (i < inner.size() && inner[i] == '"') {
      ++i;
      bool closed = false;
      while (i < inner.size()) {
        char c = inner[i++];
        if (c == '\\' && i < inner.size()) {
          value += inner[i++];
        } else if (c == '"') {
          closed = true;
          break;
        } else {
          value += c;
        }
      }
      if (!closed) fail("unterminated quoted value in list");
    } else {
      while (i < inner.size() && inner[i] != ',') value += inner[i++];
    }
    values.push_back(std::move(value));
    // The check comes after the push, so the 10001st value is the first one refused.
    if (values.size() > kMaxListValues) fail("too many values in list");
    if (i >= inner.size()) break;
    // After a closing quote the next character must be a comma; "a"b is refused.
    if (inner[i] != ',') fail("\",\" expected in list");
    ++i;
  }
  return values;
}

// Splits the expression as [not.]op.value at the first dot after the optional prefix, so the value
// may itself contain dots. For example, "not.eq.a.b" gives negated, operator eq and value "a.b".
Filter leaf(std::string column, std::string_view expression, bool in_logic) {
  Filter f;
  f.column = std::move(column);
  if (f.column.empty()) fail("column name expected in filter");
  std::string_view rest = expression;
  if (rest.substr(0, 4) == "not.") {
    f.negated = true;
    rest.remove_prefix(4);
  }
  auto dot = rest.find('.');
  std::string_view op = rest.substr(0, dot);
  // Forms such as "like(any)" are refused as modifiers before the operator lookup.
  if (op.find('(') != std::string_view::npos) fail("operator modifiers are not supported", std::string(op));
  if (!known_operator(op)) fail("unknown or unsupported operator \"" + std::string(op.substr(0, 40)) + "\"");
  if (dot == std::string_view::npos) fail("filter value expected after \"" + std::string(op) + "\"");
  f.op = std::string(op);
  std::string_view value = rest.substr(dot + 1);
  if (f.op == "in") {
    f.list = parse_list(value);
  } else if (in_logic && value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    // Inside logic trees a value with reserved characters comes quoted.
    std::string unquoted;
    // Inside the quotes a backslash escapes the next character, except directly before the closing
    // quote, where it stays literal. For example, a\,b in quotes gives a,b.
    for (std::size_t i = 1; i + 1 < value.size(); ++i) {
      if (value[i] == '\\' && i + 2 < value.size()) ++i;
      unquoted += value[i];
    }
    f.value = std::move(unquoted);
  } else {
    // Outside logic trees the value is taken verbatim, including any quotes.
    f.value = std::string(value);
  }
  // The value is checked case-insensitively and stored in lower case, so "NULL" becomes "null".
  if (f.op == "is") {
    std::string lower = f.value;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower != "null" && lower != "not_null" && lower != "true" && lower != "false" && lower != "unknown") {
      fail("\"is\" accepts null, not_null, true, false or unknown");
    }
    f.value = lower;
  }
  return f;
}

// Splits "a,b(c,d),\"e,f\"" at the commas that are outside parentheses and quotes.
std::vector<std::string_view> split_top_level(std::string_view text) {
  std::vector<std::string_view> parts;
  int depth = 0;
  bool quoted = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (quoted) {
      // Inside quotes a backslash skips the next character, so an escaped quote does not end the
      // quoted part.
      if (c == '\\') ++i;
      else if (c == '"') quoted = false;
    } else if (c == '"') {
      quoted = true;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      // A ')' before its matching '(' fails at once.
      if (--depth < 0) fail("unbalanced parentheses in logic tree");
    } else if (c == ',' && depth == 0) {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  if (quoted || depth != 0) fail("unbalanced parentheses or quotes in logic tree");
  // The last part is always pushed. Empty input therefore yields one empty part, and a trailing
  // comma yields an empty last part.
  parts.push_back(text.substr(start));
  return parts;
}

// count is shared by reference through the recursion, so kMaxItems bounds the total number of
// conditions in the tree, not each level.
Filter logic(std::string_view op, std::string_view value, std::size_t depth, std::size_t& count) {
  if (depth > kMaxDepth) fail("logic tree is nested too deeply");
  Filter f;
  if (op.substr(0, 4) == "not.") {
    f.negated = true;
    op.remove_prefix(4);
  }
  if (op == "and") f.kind = Filter::Kind::all;
  else if (op == "or") f.kind = Filter::Kind::any;
  else fail("\"and\" or \"or\" expected");
  if (value.size() < 2 || value.front() != '(' || value.back() != ')') fail("logic tree must be in parentheses");
  for (std::string_view part : split_top_level(value.substr(1, value.size() - 2))) {
    if (++count > kMaxItems) fail("logic tree is too large");
    if (part.empty()) fail("empty condition in logic tree");
    // Nested tree: [not.]and(...) / [not.]or(...)
    std::string_view head = part;
    std::size_t prefix = head.substr(0, 4) == "not." ? 4 : 0;
    std::string_view bare = head.substr(prefix);
    // A part counts as a nested tree only when it starts with [not.]and( or [not.]or( and ends
    // with ')'. Otherwise it is a leaf, so "and.eq.1" filters a column named and.
    if ((bare.substr(0, 4) == "and(" || bare.substr(0, 3) == "or(") && part.back() == ')') {
      auto paren = part.find('(');
      // The head up to the first '(' (for example not.or) and the parenthesized rest are parsed
      // one level deeper.
      f.children.push_back(logic(part.substr(0, paren), part.substr(paren), depth + 1, count));
      continue;
    }
    // The column is the text before the first dot, with one surrounding pair of quotes removed.
    // The remainder goes to leaf() with in_logic set, so quoted values are unquoted.
    auto dot = part.find('.');
    if (dot == std::string_view::npos) fail("condition \"" + std::string(part.substr(0, 60)) + "\" has no operator");
    std::string column(part.substr(0, dot));
    if (column.size() >= 2 && column.front() == '"' && column.back() == '"') column = column.substr(1, column.size() - 2);
    f.children.push_back(leaf(std::move(column), part.substr(dot + 1), true));
  }
  return f;
}

// Used for embed paths, so a dotted key whose path is a reserved key is refused.
bool reserved_key(std::string_view key) {
  return key == "select" || key == "order" || key == "limit" || key == "offset" || key == "on_conflict" ||
         key == "columns" || key == "apikey";
}

}  // namespace

std::vector<SelectItem> parse_select(std::string_view text) {
  check_text(text);
  // An empty select gives an empty list, which QueryRequest treats as '*'.
  if (text.empty()) return {};
  return SelectParser(text).parse();
}

Filter parse_filter(std::string_view column, std::string_view expression) {
  check_text(column);
  check_text(expression);
  std::string name(column);
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
  return leaf(std::move(name), expression, false);
}

Filter parse_logic(std::string_view op, std::string_view value) {
  check_text(value);
  std::size_t count = 0;
  return logic(op, value, 0, count);
}

// Each term is column[.asc|.desc][.nullsfirst|.nullslast], with at most three dot pieces. A later
// piece overrides an earlier one of the same kind, so "a.desc.asc" ends ascending. For example,
// "created.desc.nullslast" gives descending order with nulls last.
std::vector<OrderTerm> parse_order(std::string_view text) {
  check_text(text);
  std::vector<OrderTerm> terms;
  if (text.empty()) return terms;
  for (std::string_view part : split_top_level(text)) {
    // The check runs before the push, so exactly kMaxItems terms are allowed.
    if (terms.size() >= kMaxItems) fail("too many order terms");
    OrderTerm term;
    std::size_t start = 0;
    std::vector<std::string_view> pieces;
    while (true) {
      auto dot = part.find('.', start);
      pieces.push_back(part.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
      if (dot == std::string_view::npos) break;
      start = dot + 1;
    }
    term.column = std::string(pieces[0]);
    if (term.column.size() >= 2 && term.column.front() == '"' && term.column.back() == '"') {
      term.column = term.column.substr(1, term.column.size() - 2);
    }
    if (term.column.empty()) fail("column name expected in order");
    if (pieces.size() > 3) fail("failed to parse order (" + std::string(part.substr(0, 100)) + ")");
    for (std::size_t i = 1; i < pieces.size(); ++i) {
      if (pieces[i] == "asc") term.descending = false;
      else if (pieces[i] == "desc") term.descending = true;
      else if (pieces[i] == "nullsfirst") term.nulls = OrderTerm::Nulls::first;
      else if (pieces[i] == "nullslast") term.nulls = OrderTerm::Nulls::last;
      else fail("failed to parse order (" + std::string(part.substr(0, 100)) + ")");
    }
    terms.push_back(std::move(term));
  }
  return terms;
}

std::vector<std::string> parse_column_list(std::string_view text) {
  check_text(text);
  std::vector<std::string> out;
  // Blanks are trimmed and one pair of quotes removed from each name. An empty entry, as in "a,,b"
  // or an empty value, is refused.
  for (std::string_view part : split_top_level(text)) {
    while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
    while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
    if (part.size() >= 2 && part.front() == '"' && part.back() == '"') part = part.substr(1, part.size() - 2);
    if (part.empty()) fail("empty column name in list");
    if (out.size() >= kMaxItems) fail("too many columns");
    out.emplace_back(part);
  }
  return out;
}

long long parse_count(std::string_view name, std::string_view text) {
  // At most 18 digits keeps the value below 10^18, inside long long, so stoll cannot overflow.
  // Signs, blanks and empty text are refused.
  if (text.empty() || text.size() > 18 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    fail("\"" + std::string(name) + "\" must be a non-negative whole number");
  }
  return std::stoll(std::string(text));
}

QueryRequest parse_query_request(const QueryParams& params, bool rpc_get) {
  QueryRequest q;
  std::size_t filters = 0;
  // Every parameter counts against kMaxItems, reserved ones included. A repeated reserved key
  // replaces its earlier value, while filters accumulate.
  for (const auto& [key, value] : params) {
    check_text(key);
    check_text(value);
    if (++filters > kMaxItems) fail("too many query parameters");
    if (key == "select") {
      q.select = parse_select(value);
    } else if (key == "order") {
      q.order = parse_order(value);
    } else if (key == "limit") {
      q.limit = parse_count(key, value);
    } else if (key == "offset") {
      q.offset = parse_count(key, value);
    } else if (key == "on_conflict") {
      q.on_conflict = parse_column_list(value);
    } else if (key == "columns") {
      q.columns = parse_column_list(value);
    } else if (key == "apikey") {
      continue;
    } else if (rpc_get) {
      // For an rpc GET every unreserved key becomes an argument, including or, and and dotted
      // keys, in query order.
      q.rpc_args.emplace_back(key, value);
    } else if (key == "or" || key == "and" || key == "not.or" || key == "not.and") {
      q.filters.push_back(parse_logic(key, value));
    } else {
      // "a.b.c" addresses column c (or order/limit/offset/or/and) of the embedded resource a.b.
      auto dot = key.rfind('.');
      if (dot == std::string::npos) {
        q.filters.push_back(parse_filter(key, value));
        continue;
      }
      std::string path = key.substr(0, dot);
      std::string last = key.substr(dot + 1);
      // A key such as "posts.not.or" arrives as path "posts.not" and last "or"; this folds it into
      // path posts and not.or.
      if (path.size() >= 4 && path.substr(path.size() - 4) == ".not" && (last == "or" || last == "and")) {
        path = path.substr(0, path.size() - 4);
        last = "not." + last;
      }
      // A path equal to a reserved key is refused; for example, "order.limit" gives the path
      // order.
      if (reserved_key(path)) fail("unexpected parameter \"" + key.substr(0, 60) + "\"");
      // operator[] creates the EmbedOptions on first use; the path is not matched against the
      // select list here.
      EmbedOptions& opts = q.embeds[path];
      if (last == "order") opts.order = parse_order(value);
      else if (last == "limit") opts.limit = parse_count(key, value);
      else if (last == "offset") opts.offset = parse_count(key, value);
      else if (last == "or" || last == "and" || last == "not.or" || last == "not.and") opts.filters.push_back(parse_logic(last, value));
      else opts.filters.push_back(parse_filter(last, value));
    }
  }
  return q;
}

}  // namespace plova::rest
