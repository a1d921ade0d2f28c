/*
 * Answers each request on the app scheme from the files built into the program. serve accepts only
 * addresses on the private origin, maps the path to an embedded file and decompresses it. respond
 * wraps the body in a memory stream and finishes the request with status, content type and the
 * stored Content-Security-Policy. register_app_scheme hands the policy to WebKit as heap-owned
 * SchemeData, which is deleted by the destroy callback WebKit runs when it drops the scheme.
 */
#include "linux/app_scheme.hpp"

#include <libsoup/soup.h>

#include <memory>

#include "core/app_origin.hpp"
#include "core/content_type.hpp"
#include "core/embedded_files.hpp"
#include "core/host_error.hpp"
#include "linux/gobject_ptr.hpp"

namespace plova::linux_host {
namespace {

struct SchemeData {
  std::string content_policy;
};

// Moves the string to the heap so the GBytes points at its buffer without a copy. raw is read
// before release because the free function, not the unique_ptr, deletes the string once the last
// reference is gone.
GBytes* bytes_of(std::string data) {
  auto owned = std::make_unique<std::string>(std::move(data));
  auto* raw = owned.get();
  return g_bytes_new_with_free_func(raw->data(), raw->size(),
                                    [](gpointer p) { std::unique_ptr<std::string>(static_cast<std::string*>(p)); },
                                    owned.release());
}

void respond(WebKitURISchemeRequest* request, const SchemeData& scheme, int status, const char* reason,
             std::string_view content_type, std::string body) {
  // Copied because a string_view need not end in a terminator, and c_str is needed twice below.
  const std::string type(content_type);
  // Measured before the move, after which body is no longer usable for its size.
  const auto size = static_cast<gint64>(body.size());
  GBytes* bytes = bytes_of(std::move(body));
  auto stream = adopt(g_memory_input_stream_new_from_bytes(bytes));
  // The stream keeps its own reference to the bytes, so the string lives as long as the stream
  // does.
  g_bytes_unref(bytes);
  auto response = adopt(webkit_uri_scheme_response_new(stream.get(), size));
  webkit_uri_scheme_response_set_status(response.get(), status, reason);
  webkit_uri_scheme_response_set_content_type(response.get(), type.c_str());
  // The engine does not show set_content_type to scripts (fetch, workers), so the type goes
  // into the headers as well.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Content-Type", type.c_str());
  soup_message_headers_replace(headers, "Content-Security-Policy", scheme.content_policy.c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
  const auto& scheme = *static_cast<const SchemeData*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* request_path = webkit_uri_scheme_request_get_path(request);
  const EmbeddedFile* file = nullptr;
  // A null address, or one outside the private origin, leaves file null and gets a 404, as does a
  // path with no embedded file.
  if (uri && is_app_uri(uri)) {
    if (auto path = embedded_path_for_request(request_path ? request_path : "")) {
      file = find_embedded_file(embedded_web_files(), *path);
    }
  }
  if (!file) {
    respond(request, scheme, 404, "Not Found", "text/plain", "");
    return;
  }
  try {
    // Decompression runs before respond is entered, so a HostError it throws still leaves the
    // request unanswered and free for the 500 below.
    respond(request, scheme, 200, "OK", content_type_for_path(file->path), decompress_embedded_file(*file));
  } catch (const HostError&) {
    respond(request, scheme, 500, "Internal Server Error", "text/plain", "");
  }
}

}  // namespace

void register_app_scheme(WebKitWebContext* context, std::string content_policy) {
  auto owned = std::make_unique<SchemeData>(SchemeData{std::move(content_policy)});
  webkit_web_context_register_uri_scheme(
      context, std::string(kAppScheme).c_str(), serve, owned.release(),
      [](gpointer p) { std::unique_ptr<SchemeData>(static_cast<SchemeData*>(p)); });
}

}  // namespace plova::linux_host
