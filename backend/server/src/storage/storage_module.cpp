/*
 * Serves the storage HTTP routes. handle picks a method by path prefix and HTTP method, and each
 * method validates the bucket and object name, looks up the object's row in storage.objects, and
 * reads or writes the object's bytes on disk. Bytes live under root/<bucket>/<first two id
 * characters>/<id>, keyed by the row's UUID rather than the name, while the metadata JSON stays in
 * the row. Authenticated routes run their SQL in a CallerTransaction with the caller's role and
 * claims, and mapped turns permission and duplicate errors into storage replies. Uploads pass
 * through temporary files in root/.spool.
 */
#include "storage/storage_module.hpp"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <map>
#include <chrono>
#include <fstream>
#include <random>
#include <system_error>

#include "core/api_error.hpp"
#include "storage/image_transform.hpp"
#include "storage/multipart_file.hpp"
#include "storage/object_path.hpp"
#include "storage/signed_url.hpp"

namespace plova::storage {

namespace fs = std::filesystem;
namespace bhttp = boost::beast::http;

namespace {

// Cap for JSON request bodies that are read back from a spooled file.
constexpr std::uint64_t kJsonBodyLimit = 1024 * 1024;
// Ten years in seconds (315,360,000), the longest expiresIn accepted for a signed link.
constexpr long long kMaxLinkSeconds = 10LL * 365 * 24 * 3600;

ApiError storage_error(unsigned status, const std::string& error, const std::string& message) {
  return ApiError(status, {{"statusCode", std::to_string(status)}, {"error", error}, {"message", message}});
}

ApiError not_found() { return storage_error(404, "not_found", "Object not found"); }
ApiError too_large() { return storage_error(413, "Payload too large", "The object exceeded the maximum allowed size"); }
ApiError not_an_image() {
  return storage_error(422, "InvalidImage", "The object is not an image that can be transformed");
}

long long now_seconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The generator is per thread, so concurrent requests do not share its state. Each hex digit takes
// the low 4 bits of a separate draw. These strings name spool files.
std::string random_hex(std::size_t n) {
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out.push_back(hex[rng() & 15]);
  return out;
}

bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

ObjectRef object_ref(const std::string& path) {
  auto ref = split_object_path(path);
  if (!ref) throw storage_error(400, "InvalidKey", "Invalid key: " + path);
  return *ref;
}

// Refuses a request whose bearer token was sent but is not valid, rather than treating it as anonymous.
void require_usable_token(const http::RequestContext& ctx) {
  if (!ctx.token_problem) return;
  // An expired token and every other token problem get different messages, both with status 400.
  if (*ctx.token_problem == JwtProblem::expired) throw storage_error(400, "InvalidJWT", "\"exp\" claim timestamp check failed");
  throw storage_error(400, "InvalidJWT", "invalid signature");
}

std::string body_text(const http::RequestContext& ctx) {
  // A body kept in memory is used as it is. A spooled body is read back only up to 1 MiB, and a
  // size that cannot be read also answers 413.
  if (ctx.body_file.empty()) return ctx.request.body();
  std::error_code ec;
  auto size = fs::file_size(ctx.body_file, ec);
  if (ec || size > kJsonBodyLimit) throw storage_error(413, "Payload too large", "request body too large");
  return read_range(ctx.body_file, 0, size);
}

nlohmann::json body_json(const http::RequestContext& ctx) {
  // Parsing runs without exceptions, so malformed JSON and any non-object, such as an array, both
  // get the same 400.
  auto body = nlohmann::json::parse(body_text(ctx), nullptr, false);
  if (body.is_discarded() || !body.is_object()) throw storage_error(400, "InvalidRequest", "The body must be a JSON object");
  return body;
}

// Database refusals in storage's own words.
template <class Work>
auto mapped(Work&& work) -> decltype(work()) {
  try {
    return work();
  } catch (const ApiError& e) {
    std::string code = e.code();
    if (code == "42501") throw storage_error(403, "Unauthorized", "new row violates row-level security policy");
    if (code == "23505") throw storage_error(409, "Duplicate", "The resource already exists");
    throw;
  }
}

// An empty user id, as for an anonymous caller, becomes an absent value, which upload binds as a
// null owner.
std::optional<std::string> optional_user(const http::RequestContext& ctx) {
  std::string id = ctx.caller.user_id();
  if (id.empty()) return std::nullopt;
  return id;
}

// LIKE wildcards and the escape character itself are escaped, then % is appended. Prefix "a_b/"
// becomes "a\_b/%" and matches only names that literally start with it; the list query declares
// backslash as its escape.
std::string like_prefix(const std::string& prefix) {
  std::string out;
  for (char c : prefix) {
    if (c == '%' || c == '_' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out + "%";
}

// True only for a string mimetype starting with "image/"; missing or non-string metadata gives
// false.
bool is_image_type(const nlohmann::json& metadata) {
  return metadata.is_object() && metadata.contains("mimetype") && metadata["mimetype"].is_string() &&
         starts_with(metadata["mimetype"].get<std::string>(), "image/");
}

std::string file_name_of(const std::string& name) {
  auto slash = name.rfind('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// Deletes a temporary file unless it was handed on.
struct TempFile {
  std::string path;
  // Removal errors are ignored. An emptied path disarms the guard, which upload does once the file
  // has been moved into place.
  ~TempFile() {
    if (!path.empty()) {
      std::error_code ec;
      fs::remove(path, ec);
    }
  }
};

struct Found {
  std::string id;
  nlohmann::json metadata;
};

// The first row is read as id and metadata text. Null or unparsable metadata becomes an empty
// object, so later calls such as value("mimetype", ...) still work.
std::optional<Found> found_in(const db::Result& result) {
  if (result.rows() == 0) return std::nullopt;
  auto metadata = nlohmann::json::parse(result.optional_text(0, 1).value_or("{}"), nullptr, false);
  return Found{result.text(0, 0), metadata.is_discarded() ? nlohmann::json::object() : metadata};
}

}  // namespace

// Creates root/.spool, where uploads and spooled bodies wait, then empties it. Removal errors are
// ignored, so one file that cannot be removed does not stop start-up.
StorageModule::StorageModule(db::Pool& pool, StorageSettings settings) : pool_(pool), settings_(std::move(settings)) {
  fs::create_directories(settings_.root / ".spool");
  // Leftovers of uploads cut short by a stop.
  for (const auto& entry : fs::directory_iterator(settings_.root / ".spool")) {
    std::error_code ec;
    fs::remove(entry.path(), ec);
  }
}

// Decides from the header alone whether a request body goes to a file. POST and PUT under
// /storage/v1/object/ are spooled, except the listed routes, whose JSON bodies stay in memory.
// This matches the full target with /storage/v1, while handle matches ctx.path from /object/ on.
bool StorageModule::spools(const bhttp::request_header<>& head) {
  if (head.method() != bhttp::verb::post && head.method() != bhttp::verb::put) return false;
  std::string target(head.target().data(), head.target().size());
  const std::string base = "/storage/v1/object/";
  if (!starts_with(target, base.c_str())) return false;
  std::string rest = target.substr(base.size());
  for (const char* route : {"sign/", "list/", "move", "copy", "list-v2/", "upload/sign/"}) {
    if (starts_with(rest, route)) return false;
  }
  return true;
}

fs::path StorageModule::object_file(const std::string& bucket, const std::string& id) const {
  // Both parts are checked before use: the bucket by pattern, the id is a UUID from the database.
  if (!valid_bucket_id(bucket) || id.size() != 36 || id.find_first_not_of("0123456789abcdef-") != std::string::npos) {
    throw storage_error(500, "internal", "bad object reference");
  }
  return settings_.root / bucket / id.substr(0, 2) / id;
}

http::Response StorageModule::handle(http::RequestContext& ctx) {
  const std::string& path = ctx.path;
  auto method = ctx.request.method();
  bool get = method == bhttp::verb::get || method == bhttp::verb::head;
  auto after = [&](const char* prefix) { return path.substr(std::char_traits<char>::length(prefix)); };

  // Order matters: /object/sign/ and the other specific prefixes are tested before the catch-all
  // /object/ branch. Under /object/sign/, GET downloads, and POST signs many names for a bare
  // bucket or one name for bucket/name. Other methods reach the 404 at the end.
  if (starts_with(path, "/object/sign/")) {
    std::string rest = after("/object/sign/");
    if (get) return download_signed(ctx, rest, false);
    if (method == bhttp::verb::post) return rest.find('/') == std::string::npos ? sign_many(ctx, rest) : sign(ctx, rest);
  } else if (starts_with(path, "/render/image/sign/") && get) {
    return download_signed(ctx, after("/render/image/sign/"), true);
  } else if (starts_with(path, "/render/image/public/") && get) {
    return download_public(ctx, after("/render/image/public/"), true);
  } else if (starts_with(path, "/render/image/authenticated/") && get) {
    return download(ctx, after("/render/image/authenticated/"), true);
  } else if (starts_with(path, "/object/public/") && get) {
    return download_public(ctx, after("/object/public/"), false);
  } else if (starts_with(path, "/object/authenticated/") && get) {
    return download(ctx, after("/object/authenticated/"), false);
  } else if (starts_with(path, "/object/list/") && method == bhttp::verb::post) {
    return list(ctx, after("/object/list/"));
  } else if (starts_with(path, "/object/")) {
    // In the catch-all, POST creates, replacing an existing object only when x-upsert is "true".
    // PUT always replaces or creates, GET and HEAD download, and DELETE removes.
    std::string rest = after("/object/");
    if (method == bhttp::verb::post) return upload(ctx, rest, false);
    if (method == bhttp::verb::put) return upload(ctx, rest, true);
    if (get) return download(ctx, rest, false);
    if (method == bhttp::verb::delete_) {
      // DELETE on a bare bucket takes a JSON body {"prefixes": [...]} of exact object names.
      // DELETE on bucket/name removes one object and answers 404 when remove returned an empty
      // list.
      if (rest.find('/') == std::string::npos) {
        auto body = body_json(ctx);
        if (!body.contains("prefixes") || !body["prefixes"].is_array()) {
          throw storage_error(400, "InvalidRequest", "prefixes must be a list of object names");
        }
        return remove(ctx, rest, body["prefixes"]);
      }
      auto ref = object_ref(rest);
      auto answer = remove(ctx, ref.bucket, nlohmann::json::array({ref.name}));
      if (answer.body == "[]") throw not_found();
      return http::Response::json(200, {{"message", "Successfully deleted"}});
    }
  }
  throw storage_error(404, "not_found", "no such storage route");
}

http::Response StorageModule::upload(http::RequestContext& ctx, const std::string& path, bool replace) {
  require_usable_token(ctx);
  ObjectRef ref = object_ref(path);
  // The limit is the smaller of the server maximum and the bucket's file_size_limit. The bucket is
  // read on a plain pooled connection, and a missing bucket answers 404 before any bytes are
  // stored.
  std::uint64_t limit = settings_.max_object_size;
  {
    auto lease = pool_.acquire();
    auto bucket = lease->exec("select file_size_limit from storage.buckets where id = $1", {ref.bucket});
    if (bucket.rows() == 0) throw storage_error(404, "Bucket not found", "Bucket not found");
    if (!bucket.is_null(0, 0)) limit = std::min<std::uint64_t>(limit, std::stoull(bucket.text(0, 0)));
  }
  bool upsert = replace || ctx.header("x-upsert") == "true";
  std::string content_type = ctx.header("content-type");
  std::string cache_control = ctx.header("cache-control");
  // The bytes are first gathered in a spool file, which TempFile removes on any exit unless the
  // file has been moved into place.
  TempFile object{spool_dir() + "/object-" + random_hex(24)};
  std::uint64_t size = 0;

  if (auto boundary = multipart_boundary(content_type)) {
    TempFile in_memory;
    std::string source = ctx.body_file;
    // The scanner works on files, so a form body kept in memory is first written to a spool file
    // of its own.
    if (source.empty()) {
      in_memory.path = spool_dir() + "/form-" + random_hex(24);
      std::ofstream(in_memory.path, std::ios::binary) << ctx.request.body();
      source = in_memory.path;
    }
    auto parts = scan_multipart_file(source, *boundary);
    if (!parts) throw storage_error(400, "InvalidRequest", "Malformed multipart body");
    const MultipartPart* file = nullptr;
    for (const auto& part : *parts) {
      // A part with a filename always takes over, so the last such part wins. A nameless part is
      // used only while nothing has been chosen: parts [nameless, avatar with filename] pick the
      // avatar.
      if (part.filename || (part.name.empty() && !file)) file = &part;
      // A short cacheControl field such as 3600 becomes the header value "max-age=3600".
      if (part.name == "cacheControl" && !part.filename && part.size < 64) {
        cache_control = "max-age=" + read_range(source, part.offset, part.size);
      }
    }
    if (!file) throw storage_error(400, "InvalidRequest", "The form holds no file");
    size = file->size;
    if (size > limit) throw too_large();
    // The object's type comes from the file part, not from the request's multipart type; an empty
    // type falls back to octet-stream below.
    content_type = file->content_type;
    if (!copy_range(source, file->offset, file->size, object.path)) throw storage_error(500, "internal", "cannot store the object");
  } else if (!ctx.body_file.empty()) {
    std::error_code ec;
    size = fs::file_size(ctx.body_file, ec);
    if (size > limit) throw too_large();
    // A spooled raw body is moved into the object spool file, not copied.
    fs::rename(ctx.body_file, object.path, ec);
    if (ec) throw storage_error(500, "internal", "cannot store the object");
  } else {
    size = ctx.request.body().size();
    if (size > limit) throw too_large();
    std::ofstream out(object.path, std::ios::binary);
    out << ctx.request.body();
    if (!out.flush()) throw storage_error(500, "internal", "cannot store the object");
  }
  if (content_type.empty()) content_type = "application/octet-stream";
  if (cache_control.empty()) cache_control = "no-cache";

  return mapped([&] {
    // In the caller's transaction, row-level security decides which rows the lookup, update and
    // insert can see or change.
    db::CallerTransaction tx(pool_, ctx.caller.role(), ctx.caller.claims.dump());
    std::string id;
    bool existed = false;
    if (upsert) {
      auto row = tx.exec("select id from storage.objects where bucket_id = $1 and name = $2", {ref.bucket, ref.name});
      if (row.rows() > 0) {
        id = row.text(0, 0);
        existed = true;
      }
    }
    if (!existed) id = tx.exec("select gen_random_uuid()::text").text(0, 0);
    auto now = std::chrono::system_clock::now().time_since_epoch();
    // The ETag joins the id's first 8 characters, the size and the time in milliseconds: id
    // "3fa85f64-..." with 1200 bytes gives "\"3fa85f64-1200-<ms>\"".
    nlohmann::json metadata = {{"eTag", "\"" + id.substr(0, 8) + "-" + std::to_string(size) + "-" +
                                            std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(now).count()) + "\""},
                               {"size", size},
                               {"mimetype", content_type},
                               {"cacheControl", cache_control},
                               {"contentLength", size},
                               {"httpStatusCode", 200}};
    if (existed) {
      auto updated = tx.exec("update storage.objects set metadata = $2::jsonb, updated_at = now(), last_accessed_at = now() "
                             "where id = $1::uuid",
                             {id, metadata.dump()});
      // An update that row-level security filters out changes no rows and raises no error, so zero
      // affected rows is answered like a refused insert.
      if (updated.affected() == 0) throw storage_error(403, "Unauthorized", "new row violates row-level security policy");
    } else {
      // $4 fills both owner columns, and it is null for an anonymous caller.
      tx.exec("insert into storage.objects (id, bucket_id, name, owner, owner_id, metadata) "
              "values ($1::uuid, $2, $3, $4::uuid, $4, $5::jsonb)",
              {id, ref.bucket, ref.name, optional_user(ctx), metadata.dump()});
    }
    // The file is moved into place before commit, so the row is never committed before its file
    // exists. If the commit then fails, only a newly created object's file is removed.
    fs::path target = object_file(ref.bucket, id);
    fs::create_directories(target.parent_path());
    std::error_code ec;
    fs::rename(object.path, target, ec);
    if (ec) throw storage_error(500, "internal", "cannot store the object");
    // The spool file no longer exists under its old name; clearing the path keeps the guard from
    // acting on it.
    object.path.clear();
    try {
      tx.commit();
    } catch (...) {
      if (!existed) fs::remove(target, ec);
      throw;
    }
    return http::Response::json(200, {{"Id", id}, {"Key", ref.bucket + "/" + ref.name}});
  });
}

namespace {
// The answer for one object: its bytes from disk, or an image preview made from them.
http::Response serve(const http::RequestContext& ctx, const fs::path& file, const std::string& name,
                     const nlohmann::json& metadata, const TransformOptions* transform) {
  // A row can exist while its file is missing, and that case also answers 404.
  std::error_code ec;
  if (!fs::exists(file, ec)) throw not_found();
  http::Response r;
  r.status = 200;
  if (transform) {
    // A preview needs an image/ mimetype in the metadata and a file that libvips accepts; if
    // either is missing, the answer is 422.
    if (!is_image_type(metadata)) throw not_an_image();
    auto image = transform_image(file.string(), *transform);
    if (!image) throw not_an_image();
    r.content_type = image->content_type;
    r.body = std::move(image->bytes);
  } else {
    // Untransformed answers carry the file path instead of the bytes, plus the stored mimetype and
    // ETag. Previews get no ETag.
    r.file = file.string();
    r.content_type = metadata.value("mimetype", "application/octet-stream");
    if (metadata.contains("eTag") && metadata["eTag"].is_string()) r.headers.emplace_back("ETag", metadata["eTag"].get<std::string>());
  }
  r.headers.emplace_back("Cache-Control", metadata.value("cacheControl", "no-cache"));
  if (auto download = query_value(ctx.query, "download")) {
    // storage-js encodes the name twice (URLSearchParams, then encodeURI over the whole link); the
    // second layer is undone here so the file is saved under the name the client asked for.
    std::string wanted = *download;
    // Example: "ä.png" arrives as "%C3%A4.png" after the query's own decoding and is decoded once
    // more here. If that second decode fails, the text is kept as it was.
    if (wanted.find('%') != std::string::npos) {
      if (auto once_more = percent_decode(wanted, false)) wanted = *once_more;
    }
    // An empty download value saves under the last segment of the object name, so
    // "docs/report.pdf" gives "report.pdf".
    r.headers.emplace_back("Content-Disposition", attachment_disposition(wanted.empty() ? file_name_of(name) : wanted));
  }
  return r;
}
}  // namespace

http::Response StorageModule::download(http::RequestContext& ctx, const std::string& path, bool transform) {
  require_usable_token(ctx);
  ObjectRef ref = object_ref(path);
  std::optional<TransformOptions> options;
  // Transform options are parsed before the lookup, so bad values answer 400 even for a missing
  // object.
  if (transform) options = transform_from_query(ctx.query);
  // The lookup runs as the caller, so an object hidden by row-level security answers 404, the same
  // as a missing one.
  auto found = mapped([&] {
    db::CallerTransaction tx(pool_, ctx.caller.role(), ctx.caller.claims.dump());
    return found_in(tx.exec("select id, metadata::text from storage.objects where bucket_id = $1 and name = $2",
                            {ref.bucket, ref.name}));
  });
  if (!found) throw not_found();
  return serve(ctx, object_file(ref.bucket, found->id), ref.name, found->metadata, options ? &*options : nullptr);
}

// There is no token check here. The lookup runs on a plain pooled connection outside any caller
// transaction, and storage.find_object decides which objects qualify.
http::Response StorageModule::download_public(http::RequestContext& ctx, const std::string& path, bool transform) {
  ObjectRef ref = object_ref(path);
  std::optional<TransformOptions> options;
  if (transform) options = transform_from_query(ctx.query);
  auto lease = pool_.acquire();
  auto found = found_in(lease->exec("select id, metadata::text from storage.find_object($1, $2, true)", {ref.bucket, ref.name}));
  if (!found) throw not_found();
  return serve(ctx, object_file(ref.bucket, found->id), ref.name, found->metadata, options ? &*options : nullptr);
}

http::Response StorageModule::download_signed(http::RequestContext& ctx, const std::string& path, bool transform) {
  ObjectRef ref = object_ref(path);
  auto token = query_value(ctx.query, "token");
  // The signed token in the query alone authorizes the read; the caller's own bearer token is not
  // checked.
  if (!token || token->empty()) throw storage_error(400, "InvalidJWT", "Missing token");
  auto check = verify_object_token(*token, ref.bucket + "/" + ref.name, settings_.jwt_secret, now_seconds());
  if (check.problem == TokenProblem::expired) throw storage_error(400, "InvalidJWT", "\"exp\" claim timestamp check failed");
  // A valid token for a different object gets the same refusal as a bad signature.
  if (check.problem != TokenProblem::none) throw storage_error(400, "InvalidSignature", "The signature does not match this object");
  std::optional<TransformOptions> options;
  // A preview's options come only from the token, so width or quality in the query are ignored
  // here. A plain /object/sign link opened with a preview token serves the original bytes, because
  // transform is false there.
  if (transform) {
    if (check.claims.transformations.empty()) throw storage_error(400, "InvalidSignature", "This link carries no transformation");
    options = transform_from_canonical(check.claims.transformations);
  }
  auto lease = pool_.acquire();
  auto found = found_in(lease->exec("select id, metadata::text from storage.find_object($1, $2, false)", {ref.bucket, ref.name}));
  if (!found) throw not_found();
  return serve(ctx, object_file(ref.bucket, found->id), ref.name, found->metadata, options ? &*options : nullptr);
}

namespace {
// Fractions are cut off, so 59.9 gives 59. Values of 0.5 or above 315,360,000 are refused, as is a
// missing or non-numeric value.
long long expires_in(const nlohmann::json& body) {
  if (!body.contains("expiresIn") || !body["expiresIn"].is_number()) {
    throw storage_error(400, "InvalidRequest", "expiresIn must be a number of seconds");
  }
  double seconds = body["expiresIn"].get<double>();
  if (seconds < 1 || seconds > double(kMaxLinkSeconds)) throw storage_error(400, "InvalidRequest", "expiresIn is out of range");
  return static_cast<long long>(seconds);
}
}  // namespace

// Signing needs the caller to see the object under row-level security. After that, the link works
// for anyone who holds it.
http::Response StorageModule::sign(http::RequestContext& ctx, const std::string& path) {
  require_usable_token(ctx);
  ObjectRef ref = object_ref(path);
  auto body = body_json(ctx);
  long long seconds = expires_in(body);
  // A missing transform gives default options whose any() is false, which produces a plain link.
  TransformOptions transform = transform_from_json(body.value("transform", nlohmann::json::object()));
  auto found = mapped([&] {
    db::CallerTransaction tx(pool_, ctx.caller.role(), ctx.caller.claims.dump());
    return found_in(tx.exec("select id, metadata::text from storage.objects where bucket_id = $1 and name = $2",
                            {ref.bucket, ref.name}));
  });
  if (!found) throw not_found();
  // The image check runs only for previews and only after the lookup, so a missing object answers
  // 404 before any 422.
  SignedClaims claims{ref.bucket + "/" + ref.name, transform.any() ? transform.canonical() : ""};
  if (transform.any() && !is_image_type(found->metadata)) throw not_an_image();
  std::string token = sign_object_token(claims, seconds, settings_.jwt_secret, now_seconds());
  std::string route = transform.any() ? "/render/image/sign/" : "/object/sign/";
  // The signed URL is a path relative to the storage API, such as
  // "/object/sign/avatars/me.png?token=...", which download_signed checks against bucket/name.
  return http::Response::json(200, {{"signedURL", route + claims.url + "?token=" + token}});
}

http::Response StorageModule::sign_many(http::RequestContext& ctx, const std::string& bucket) {
  require_usable_token(ctx);
  if (!valid_bucket_id(bucket)) throw storage_error(400, "InvalidKey", "Invalid bucket");
  auto body = body_json(ctx);
  long long seconds = expires_in(body);
  if (!body.contains("paths") || !body["paths"].is_array() || body["paths"].size() > 1000) {
    throw storage_error(400, "InvalidRequest", "paths must be a list of up to 1000 names");
  }
  nlohmann::json out = nlohmann::json::array();
  mapped([&] {
    db::CallerTransaction tx(pool_, ctx.caller.role(), ctx.caller.claims.dump());
    // All checks share one caller transaction that is never committed, since it only reads.
    // Entries keep the input order. A non-string item becomes "" and fails validation, and missing
    // and hidden objects get the same error text.
    for (const auto& item : body["paths"]) {
      std::string name = item.is_string() ? item.get<std::string>() : "";
      nlohmann::json entry = {{"path", name}, {"error", nullptr}, {"signedURL", nullptr}};
      bool ok = valid_object_name(name) &&
                tx.exec("select 1 from storage.objects where bucket_id = $1 and name = $2", {bucket, name}).rows() > 0;
      if (ok) {
        std::string token = sign_object_token({bucket + "/" + name, ""}, seconds, settings_.jwt_secret, now_seconds());
        entry["signedURL"] = "/object/sign/" + bucket + "/" + name + "?token=" + token;
      } else {
        entry["error"] = "Either the object does not exist or you do not have access to it";
      }
      out.push_back(std::move(entry));
    }
    return 0;
  });
  return http::Response::json(200, out);
}

http::Response StorageModule::remove(http::RequestContext& ctx, const std::string& bucket, const nlohmann::json& names) {
  require_usable_token(ctx);
  if (!valid_bucket_id(bucket)) throw storage_error(400, "InvalidKey", "Invalid bucket");
  nlohmann::json wanted = nlohmann::json::array();
  // Invalid names are dropped silently rather than refused, and the 1000 limit counts the names as
  // sent.
  for (const auto& n : names) {
    if (n.is_string() && valid_object_name(n.get<std::string>())) wanted.push_back(n);
  }
  if (names.size() > 1000) throw storage_error(400, "InvalidRequest", "At most 1000 names at a time");
  nlohmann::json removed = nlohmann::json::array();
  std::vector<fs::path> files;
  mapped([&] {
    db::CallerTransaction tx(pool_, ctx.caller.role(), ctx.caller.claims.dump());
    // The names go in as one JSON array parameter expanded by jsonb_array_elements_text, so any
    // count binds as a single value. RETURNING gives back only the rows the caller could delete.
    auto rows = tx.exec(
        "delete from storage.objects where bucket_id = $1 and name in (select jsonb_array_elements_text($2::jsonb)) "
        "returning id::text, name, bucket_id, owner::text, metadata::text, to_json(created_at)#>>'{}', "
        "to_json(updated_at)#>>'{}', to_json(last_accessed_at)#>>'{}'",
        {bucket, wanted.dump()});
    for (int i = 0; i < rows.rows(); ++i) {
      auto metadata = nlohmann::json::parse(rows.optional_text(i, 4).value_or("null"), nullptr, false);
      removed.push_back({{"id", rows.text(i, 0)},
                         {"name", rows.text(i, 1)},
                         {"bucket_id", rows.text(i, 2)},
                         {"owner", rows.is_null(i, 3) ? nlohmann::json(nullptr) : nlohmann::json(rows.text(i, 3))},
                         {"metadata", metadata.is_discarded() ? nlohmann::json(nullptr) : metadata},
                         {"created_at", rows.text(i, 5)},
                         {"updated_at", rows.text(i, 6)},
                         {"last_accessed_at", rows.text(i, 7)}});
      // Files are collected during the transaction but deleted only after commit, so a failed
      // commit leaves every file in place. Errors while removing files are ignored.
      files.push_back(object_file(bucket, rows.text(i, 0)));
    }
    tx.commit();
    return 0;
  });
  for (const auto& file : files) {
    std::error_code ec;
    fs::remove(file, ec);
  }
  return http::Response::json(200, removed);
}

http::Response StorageModule::list(http::RequestContext& ctx, const std::string& bucket) {
  require_usable_token(ctx);
  if (!valid_bucket_id(bucket)) throw storage_error(400, "InvalidKey", "Invalid bucket");
  auto body = body_json(ctx);
  auto prefix = normalize_prefix(body.value("prefix", ""));
  if (!prefix) throw storage_error(400, "InvalidKey", "Invalid prefix");
  // A limit or offset that is not an integer falls back to 100 or 0. The limit is then clamped to
  // 1..1000 and the offset to at least 0.
  long long limit = body.contains("limit") && body["limit"].is_number_integer() ? body["limit"].get<long long>() : 100;
  long long offset = body.contains("offset") && body["offset"].is_number_integer() ? body["offset"].get<long long>() : 0;
  limit = std::clamp(limit, 1LL, 1000LL);
  offset = std::max(0LL, offset);
  std::string search = body.contains("search") && body["search"].is_string() ? body["search"].get<std::string>() : "";
  std::string column = "name";
  bool descending = false;
  if (body.contains("sortBy") && body["sortBy"].is_object()) {
    std::string wanted = body["sortBy"].value("column", "name");
    // Only the three time columns are accepted, and anything else sorts by name. Any order other
    // than "desc" is ascending.
    if (wanted == "created_at" || wanted == "updated_at" || wanted == "last_accessed_at") column = wanted;
    descending = body["sortBy"].value("order", "asc") == "desc";
  }

  struct Entry {
    std::string name;
    nlohmann::json json;
  };
  // Folders are kept in a map keyed by name, so each appears once however many objects lie under
  // it, and they come out in name order.
  std::map<std::string, Entry> folders;
  std::vector<Entry> files;
  mapped([&] {
    db::CallerTransaction tx(pool_, ctx.caller.role(), ctx.caller.claims.dump());
    // Every row under the prefix is fetched and grouped here, so paging happens only after
    // grouping and sorting.
    auto rows = tx.exec(
        "select id::text, name, metadata::text, to_json(created_at)#>>'{}', to_json(updated_at)#>>'{}', "
        "to_json(last_accessed_at)#>>'{}' from storage.objects where bucket_id = $1 and name like $2 escape '\\'",
        {bucket, like_prefix(*prefix)});
    auto lower = [](std::string s) {
      std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
      return s;
    };
    std::string needle = lower(search);
    for (int i = 0; i < rows.rows(); ++i) {
      // The LIKE match ensures each name starts with the prefix. With prefix "docs/", "docs/a.txt"
      // is the file "a.txt", while "docs/img/x.png" and "docs/img/y.png" both give the folder
      // "img".
      std::string rest = rows.text(i, 1).substr(prefix->size());
      auto slash = rest.find('/');
      std::string entry_name = slash == std::string::npos ? rest : rest.substr(0, slash);
      // search is a case-insensitive prefix match on the entry name: "Re" matches "report.pdf" but
      // not "old-report.pdf".
      if (!needle.empty() && lower(entry_name).rfind(needle, 0) != 0) continue;
      if (slash != std::string::npos) {
        folders.emplace(entry_name, Entry{entry_name, {{"name", entry_name}, {"id", nullptr}, {"updated_at", nullptr},
                                                        {"created_at", nullptr}, {"last_accessed_at", nullptr}, {"metadata", nullptr}}});
        continue;
      }
      auto metadata = nlohmann::json::parse(rows.optional_text(i, 2).value_or("null"), nullptr, false);
      files.push_back({entry_name, {{"name", entry_name}, {"id", rows.text(i, 0)}, {"created_at", rows.text(i, 3)},
                                    {"updated_at", rows.text(i, 4)}, {"last_accessed_at", rows.text(i, 5)},
                                    {"metadata", metadata.is_discarded() ? nlohmann::json(nullptr) : metadata}}});
    }
    return 0;
  });
  std::vector<Entry> all;
  for (auto& [name, entry] : folders) all.push_back(std::move(entry));
  all.insert(all.end(), std::make_move_iterator(files.begin()), std::make_move_iterator(files.end()));
  // Times from to_json are compared as text. Folders have empty strings, which sort before every
  // time in ascending order and after every time in descending order. Folders are placed ahead of
  // files before sorting, and stable_sort keeps them first when names tie.
  std::stable_sort(all.begin(), all.end(), [&](const Entry& a, const Entry& b) {
    if (column == "name") return descending ? a.name > b.name : a.name < b.name;
    // Folders carry no times; they come first, as null sorts first.
    std::string ta = a.json[column].is_string() ? a.json[column].get<std::string>() : "";
    std::string tb = b.json[column].is_string() ? b.json[column].get<std::string>() : "";
    return descending ? ta > tb : ta < tb;
  });
  nlohmann::json out = nlohmann::json::array();
  // Example: offset 100 and limit 100 return entries 100 to 199 of the sorted list, or fewer near
  // its end.
  for (long long i = offset; i < (long long)all.size() && i < offset + limit; ++i) out.push_back(std::move(all[std::size_t(i)].json));
  return http::Response::json(200, out);
}

}  // namespace plova::storage
