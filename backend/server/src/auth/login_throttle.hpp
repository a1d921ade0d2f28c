#pragma once
// Counts wrong passwords per e-mail address; after too many within the window, sign-in attempts
// for that address are refused (429) until the window has passed.
#include <chrono>
#include <map>
#include <mutex>
#include <string>

namespace plova::auth {

class LoginThrottle {
 public:
  using Clock = std::chrono::steady_clock;
  LoginThrottle(int max_failures, Clock::duration window) : max_failures_(max_failures), window_(window) {}

  bool blocked(const std::string& email, Clock::time_point now);
  void record_failure(const std::string& email, Clock::time_point now);
  void record_success(const std::string& email);

 private:
  struct Entry {
    int failures = 0;
    Clock::time_point first;
  };
  void forget_old(Clock::time_point now);

  int max_failures_;
  Clock::duration window_;
  std::mutex mutex_;
  std::map<std::string, Entry> entries_;
};

}  // namespace plova::auth
