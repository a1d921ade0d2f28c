/*
 * Serves the REST routes. handle() checks the token state, the profile headers and the path shape,
 * then sends /rpc/<name> to rpc_request and /<table> to table_request. Both look names up in the
 * cached catalog and refresh it once on a miss, parse the query string and let SqlBuilder build
 * one Statement. The Statement runs in a CallerTransaction opened with the caller's role and
 * claims, and commit() follows the single-object check. Response bodies are the JSON text returned
 * by the database, unwrapped from its array when the client asks for one object.
 */
#include "rest/rest_module.hpp"

#include <algorithm>

#include "core/api_error.hpp"

namespace plova::rest {

namespace {

using boost::beast::http::verb;

// The Accept value by which a client asks for one object instead of an array; it is matched as a
// substring of the Accept header.
constexpr const char* kObjectType = "application/vnd.pgrst.object+json";

struct Preferences {
  bool representation = false;
  bool count_exact = false;
  Resolution resolution = Resolution::none;
};

// Every Prefer header is read and its comma-separated tokens applied in order, so a later token
// overrides an earlier one: "return=representation, return=minimal" ends as minimal. Blanks inside
// tokens are removed and unknown tokens ignored. The three count variants all set count_exact.
Preferences preferences(const http::RequestContext& ctx) {
  Preferences p;
  for (const auto& field : ctx.request) {
    if (!boost::beast::iequals(field.name_string(), "prefer")) continue;
    std::string value(field.value());
    std::size_t start = 0;
    // The loop ends through the break once no comma remains; empty tokens from ",," or a trailing
    // comma match nothing and are skipped.
    while (start <= value.size()) {
      auto comma = value.find(',', start);
      std::string token = value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
      token.erase(std::remove(token.begin(), token.end(), ' '), token.end());
      if (token == "return=representation") p.representation = true;
      else if (token == "return=minimal" || token == "return=headers-only") p.representation = false;
      else if (token == "count=exact" || token == "count=planned" || token == "count=estimated") p.count_exact = true;
      else if (token == "resolution=merge-duplicates") p.resolution = Resolution::merge_duplicates;
      else if (token == "resolution=ignore-duplicates") p.resolution = Resolution::ignore_duplicates;
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }
  return p;
}

bool wants_object(const http::RequestContext& ctx) { return ctx.header("accept").find(kObjectType) != std::string::npos; }

void check_schema(const http::RequestContext& ctx) {
  for (const char* header : {"accept-profile", "content-profile"}) {
    std::string schema = ctx.header(header);
    // Only an empty or "public" profile header is accepted; the echoed schema name is cut to 64
    // characters.
    if (!schema.empty() && schema != "public") {
      throw ApiError::rest(406, "PGRST106", "Invalid schema: " + schema.substr(0, 64), nullptr,
                           "Only the following schemas are exposed: public");
    }
  }
}

// empty_is_object lets an rpc POST without a body call a function with no arguments. Elsewhere an
// empty body fails to parse and gives PGRST102. Parsing is done without exceptions and checked
// through is_discarded().
nlohmann::json parse_json_body(const http::RequestContext& ctx, bool empty_is_object) {
  const std::string& text = ctx.request.body();
  if (text.empty() && empty_is_object) return nlohmann::json::object();
  auto body = nlohmann::json::parse(text, nullptr, false);
  if (body.is_discarded()) throw ApiError::rest(400, "PGRST102", "Empty or invalid json");
  return body;
}

// "Range: 0-9" (items) as offset and limit, when the query string does not set them.
void apply_range_header(const http::RequestContext& ctx, QueryRequest& query) {
  // For example, "0-9" gives offset 0 and limit 10, and "20-" gives only offset 20. Values set in
  // the query string win. A header without a dash or with a non-numeric start, such as
  // "items=0-9", is ignored, and "9-0" answers 416.
  std::string range = ctx.header("range");
  if (range.empty()) return;
  auto dash = range.find('-');
  if (dash == std::string::npos) return;
  std::string first = range.substr(0, dash);
  std::string last = range.substr(dash + 1);
  auto digits = [](const std::string& s) {
    return !s.empty() && s.size() <= 18 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (!digits(first)) return;
  long long from = std::stoll(first);
  if (!query.offset) query.offset = from;
  if (digits(last) && !query.limit) {
    long long to = std::stoll(last);
    if (to < from) throw ApiError::rest(416, "PGRST103", "Requested range not satisfiable");
    query.limit = to - from + 1;
  }
}

// rows holds the affected count of a plain command or the count column of a query. total stays
// empty unless the statement returned one.
struct Outcome {
  std::optional<std::string> body;
  long long rows = 0;
  std::optional<long long> total;
};

Outcome run(db::CallerTransaction& tx, const Statement& statement) {
  Outcome out;
  auto result = tx.exec(statement.sql, statement.params);
  if (statement.plain_command) {
    out.rows = result.affected();
    return out;
  }
  // Non-plain statements are read as one row with three columns: the JSON body, the row count and
  // the total. A null count reads as 0.
  out.body = result.optional_text(0, 0);
  out.rows = result.is_null(0, 1) ? 0 : std::stoll(result.text(0, 1));
  if (!result.is_null(0, 2)) out.total = std::stoll(result.text(0, 2));
  return out;
}

ApiError not_one_row(long long rows) {
  return ApiError::rest(406, "PGRST116", "Cannot coerce the result to a single JSON object",
                        "The result contains " + std::to_string(rows) + " rows");
}

// Strips the array around a one-row JSON answer.
std::string only_element(const std::string& array_text) {
  // Keeps the text between the first '[' and the last ']', so [{"id":1}] becomes {"id":1}. Callers
  // reach this only after the one-row check has passed.
  auto open = array_text.find('[');
  auto close = array_text.rfind(']');
  return array_text.substr(open + 1, close - open - 1);
}

}  // namespace

http::Response RestModule::handle(http::RequestContext& ctx) {
  // A token that was presented but failed is refused before anything else: expired gives PGRST303,
  // and any other problem gives PGRST301, both as 401.
  if (ctx.token_problem) {
    bool expired = ctx.token_problem == JwtProblem::expired;
    ApiError error = ApiError::rest(401, expired ? "PGRST303" : "PGRST301", expired ? "JWT expired" : "JWT could not be verified");
    throw error;
  }
  check_schema(ctx);
  const std::string& path = ctx.path;
  // The path must be '/' plus at least one character. "/" alone, or any path with more than one
  // segment other than rpc/<name>, is 404 PGRST125.
  if (path.size() < 2 || path[0] != '/') throw ApiError::rest(404, "PGRST125", "Invalid path specified in request URL");
  std::string rest = path.substr(1);
  // The function name is the single segment after "rpc/"; "/rpc/" and "/rpc/a/b" are refused.
  if (rest.compare(0, 4, "rpc/") == 0) {
    std::string name = rest.substr(4);
    if (name.empty() || name.find('/') != std::string::npos) throw ApiError::rest(404, "PGRST125", "Invalid path specified in request URL");
    return rpc_request(ctx, name);
  }
  if (rest.find('/') != std::string::npos) throw ApiError::rest(404, "PGRST125", "Invalid path specified in request URL");
  return table_request(ctx, rest);
}

http::Response RestModule::table_request(http::RequestContext& ctx, const std::string& name) {
  verb method = ctx.request.method();
  if (method != verb::get && method != verb::head && method != verb::post && method != verb::patch &&
      method != verb::delete_) {
    throw ApiError::rest(405, "PGRST117", "Unsupported HTTP method");
  }
  // The lookup uses current() and then one refresh() on a miss, so a table added by a recent
  // migration is found; refresh itself runs at most once a second.
  auto catalog = catalog_.current();
  const Table* table = catalog->table(name);
  if (!table) {
    catalog = catalog_.refresh();
    table = catalog->table(name);
  }
  if (!table) {
    throw ApiError::rest(404, "PGRST205", "Could not find the table 'public." + name.substr(0, 64) + "' in the schema cache");
  }
  QueryRequest query = parse_query_request(ctx.query, false);
  Preferences prefer = preferences(ctx);
  bool object = wants_object(ctx);
  WriteOptions write{prefer.representation, prefer.resolution};

  // POST answers 201 and everything else 200; the write branch below turns a non-201 status into
  // 204 when no body is returned.
  unsigned status = method == verb::post ? 201 : 200;
  bool reading = method == verb::get || method == verb::head;
  if (reading) apply_range_header(ctx, query);
  // Reads and DELETE take no body. POST and PATCH need valid JSON, so an empty body there gives
  // PGRST102.
  nlohmann::json body = reading || method == verb::delete_ ? nlohmann::json() : parse_json_body(ctx, false);
  // build captures everything except the catalog and the target table, so it can be rerun against
  // a refreshed catalog.
  auto build = [&](const Catalog& current, const Table& target) {
    SqlBuilder builder(current);
    if (reading) return builder.read(target, query, prefer.count_exact);
    if (method == verb::post) return builder.insert(target, query, body, write);
    if (method == verb::patch) return builder.update(target, query, body, write);
    return builder.remove(target, query, write);
  };
  Statement statement;
  try {
    statement = build(*catalog, *table);
  } catch (const ApiError& e) {
    // A name the cached catalog does not know may come from a migration applied since it was read.
    const std::string code = e.code();
    // Only these three codes lead to a retry, and only once; a second failure propagates.
    if (code != "42703" && code != "PGRST200" && code != "PGRST204") throw;
    auto fresh = catalog_.refresh();
    // An unchanged pointer means the once-a-second limit returned the same catalog, so rebuilding
    // would fail again; a fresh catalog without the table also rethrows.
    if (fresh == catalog || !fresh->table(name)) throw;
    catalog = fresh;
    statement = build(*catalog, *catalog->table(name));
  }

  Outcome outcome;
  try {
    db::CallerTransaction tx(pool_, ctx.caller.role(), ctx.caller.claims.dump());
    outcome = run(tx, statement);
    // The single-object check runs before commit(), so when it fails the commit is skipped.
    if (object && (reading || prefer.representation) && outcome.rows != 1) throw not_one_row(outcome.rows);
    tx.commit();
  } catch (ApiError& e) {
    // A permission error from the database becomes 401 for anonymous callers, matching
    // status_for_sqlstate.
    if (e.code() == "42501" && ctx.caller.anonymous) e.set_status(401);
    throw;
  }

  http::Response response;
  if (reading || prefer.representation) {
    response = http::Response::raw_json(status, outcome.body.value_or("[]"));
    if (object) {
      response.body = only_element(response.body);
      response.content_type = std::string(kObjectType) + "; charset=utf-8";
    }
  } else {
    // Without representation, POST answers 201 with no body and the other writes answer 204.
    response = http::Response::empty(status == 201 ? 201 : 204);
  }
  std::string total = outcome.total ? std::to_string(*outcome.total) : "*";
  if (reading) {
    long long first = query.offset.value_or(0);
    response.headers.emplace_back("Content-Range", outcome.rows > 0 ? std::to_string(first) + "-" +
                                                                          std::to_string(first + outcome.rows - 1) + "/" + total
                                                                    : "*/" + total);
  } else if (prefer.count_exact) {
    response.headers.emplace_back("Content-Range", "*/" + std::to_string(outcome.rows));
  }
  return response;
}

http::Response RestModule::rpc_request(http::RequestContext& ctx, const std::string& name) {
  verb method = ctx.request.method();
  if (method != verb::get && method != verb::head && method != verb::post) {
    throw ApiError::rest(405, "PGRST101", "Only GET and POST are allowed for calling functions");
  }
  // For GET and HEAD, unreserved query keys become arguments. For POST the body supplies the
  // arguments, and the query keys still act as filters.
  QueryRequest query = parse_query_request(ctx.query, method != verb::post);
  nlohmann::json args = nlohmann::json::object();
  if (method == verb::post) {
    args = parse_json_body(ctx, true);
    if (!args.is_object()) throw ApiError::rest(400, "PGRST102", "the arguments must be one JSON object");
  } else {
    // GET arguments are all JSON strings, and a repeated key keeps its last value.
    for (const auto& [key, value] : query.rpc_args) args[key] = value;
  }
  std::vector<std::string> given;
  // Only the argument names are passed to resolve_function to pick among overloads.
  for (const auto& [key, value] : args.items()) given.push_back(key);

  auto catalog = catalog_.current();
  const Function* function = nullptr;
  try {
    function = &resolve_function(*catalog, name, given);
  } catch (const ApiError& e) {
    // A PGRST202 leads to one refresh and a second lookup, whose failure propagates.
    if (e.code() != "PGRST202") throw;
    catalog = catalog_.refresh();
    function = &resolve_function(*catalog, name, given);
  }
  Statement statement = SqlBuilder(*catalog).call(*function, args, query);
  bool object = wants_object(ctx);
  Outcome outcome;
  try {
    db::CallerTransaction tx(pool_, ctx.caller.role(), ctx.caller.claims.dump());
    outcome = run(tx, statement);
    // For set-returning functions a single-object request needs exactly one row; other functions
    // are not checked here.
    if (object && function->returns_set && outcome.rows != 1) throw not_one_row(outcome.rows);
    tx.commit();
  } catch (ApiError& e) {
    if (e.code() == "42501" && ctx.caller.anonymous) e.set_status(401);
    throw;
  }
  // Functions returning nothing answer 204 with no body once the call has committed.
  if (function->shape == ReturnShape::nothing) return http::Response::empty(204);
  // A missing result body is sent as JSON null.
  http::Response response = http::Response::raw_json(200, outcome.body.value_or("null"));
  if (object && function->returns_set) {
    response.body = only_element(response.body);
    response.content_type = std::string(kObjectType) + "; charset=utf-8";
  }
  return response;
}

}  // namespace plova::rest
