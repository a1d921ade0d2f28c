/*
 * Checks that LoginThrottle blocks an email after the set number of failures in the window, counts
 * each email apart, lets the block lapse and clears counts on success.
 */
#include <gtest/gtest.h>

#include "auth/login_throttle.hpp"

using plova::auth::LoginThrottle;

TEST(LoginThrottle, BlocksAfterTooManyFailuresWithinTheWindow) {
  LoginThrottle throttle(3, std::chrono::seconds(60));
  auto t0 = LoginThrottle::Clock::time_point{} + std::chrono::hours(1);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(throttle.blocked("a@x.io", t0));
    throttle.record_failure("a@x.io", t0);
  }
  EXPECT_TRUE(throttle.blocked("a@x.io", t0 + std::chrono::seconds(59)));
  EXPECT_FALSE(throttle.blocked("b@x.io", t0));
  // With a 60-second window the failures at t0 stop counting at t0 + 60s, while t0 + 59s is still
  // blocked.
  EXPECT_FALSE(throttle.blocked("a@x.io", t0 + std::chrono::seconds(60)));
}

TEST(LoginThrottle, SuccessForgetsFailures) {
  LoginThrottle throttle(2, std::chrono::seconds(60));
  auto t0 = LoginThrottle::Clock::time_point{} + std::chrono::hours(1);
  throttle.record_failure("a@x.io", t0);
  throttle.record_success("a@x.io");
  throttle.record_failure("a@x.io", t0);
  EXPECT_FALSE(throttle.blocked("a@x.io", t0));
}
