/*
 * Counts failed sign-ins per address under one mutex; each entry holds the failure count and the
 * start of its window.
 */
#include "auth/login_throttle.hpp"

namespace plova::auth {

// Erases entries whose window has ended; it runs only once the map exceeds 100000 entries.
void LoginThrottle::forget_old(Clock::time_point now) {
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (now - it->second.first >= window_) it = entries_.erase(it);
    else ++it;
  }
}

bool LoginThrottle::blocked(const std::string& email, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(email);
  if (it == entries_.end()) return false;
  // An expired entry is erased here, so the next failure starts a new count.
  if (now - it->second.first >= window_) {
    entries_.erase(it);
    return false;
  }
  return it->second.failures >= max_failures_;
}

void LoginThrottle::record_failure(const std::string& email, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  if (entries_.size() > 100000) forget_old(now);
  auto& entry = entries_[email];
  // A new or expired entry restarts at now; with a limit of 5, the fifth failure blocks further
  // attempts.
  if (entry.failures == 0 || now - entry.first >= window_) {
    entry.failures = 0;
    entry.first = now;
  }
  ++entry.failures;
}

void LoginThrottle::record_success(const std::string& email) {
  std::lock_guard lock(mutex_);
  entries_.erase(email);
}

}  // namespace plova::auth
