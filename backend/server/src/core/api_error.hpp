#pragma once
// The one error type of the server: an HTTP status with the JSON body the caller's protocol expects.
// Modules throw it; the router turns it into the response.
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

namespace plova {

class ApiError : public std::runtime_error {
 public:
  ApiError(unsigned status, nlohmann::json body);

  // PostgREST shape: {code, details, hint, message}.
  static ApiError rest(unsigned status, std::string code, std::string message, nlohmann::json details = nullptr,
                       nlohmann::json hint = nullptr);
  // GoTrue shape: {code, error_code, msg}.
  static ApiError auth(unsigned status, std::string code, std::string msg);

  unsigned status() const { return status_; }
  const nlohmann::json& body() const { return body_; }
  nlohmann::json& body() { return body_; }
  // The machine code of the body ("PGRST116", "23505", "invalid_credentials"), empty when none.
  std::string code() const;
  void set_status(unsigned status) { status_ = status; }

 private:
  unsigned status_;
  nlohmann::json body_;
};

}  // namespace plova
