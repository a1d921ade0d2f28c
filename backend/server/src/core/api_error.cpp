/*
 * Builds error exceptions that carry an HTTP status and a JSON body, in either REST or auth shape;
 * what() takes its text from the body's message or msg field.
 */
#include "core/api_error.hpp"

namespace plova {

namespace {
// Falls back to "request failed" when neither key holds a string.
std::string message_of(const nlohmann::json& body) {
  for (const char* key : {"message", "msg"}) {
    if (body.contains(key) && body[key].is_string()) return body[key].get<std::string>();
  }
  return "request failed";
}
}  // namespace

ApiError::ApiError(unsigned status, nlohmann::json body)
    : std::runtime_error(message_of(body)), status_(status), body_(std::move(body)) {}

ApiError ApiError::rest(unsigned status, std::string code, std::string message, nlohmann::json details,
                        nlohmann::json hint) {
  return ApiError(status, nlohmann::json{{"code", std::move(code)},
                                         {"details", std::move(details)},
                                         {"hint", std::move(hint)},
                                         {"message", std::move(message)}});
}

ApiError ApiError::auth(unsigned status, std::string code, std::string msg) {
  // The code is written under both code and error_code.
  return ApiError(status, nlohmann::json{{"code", code}, {"error_code", code}, {"msg", std::move(msg)}});
}

// Returns "" when the body has no string code.
std::string ApiError::code() const {
  if (body_.contains("code") && body_["code"].is_string()) return body_["code"].get<std::string>();
  return {};
}

}  // namespace plova
