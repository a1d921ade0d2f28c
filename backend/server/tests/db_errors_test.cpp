/*
 * Checks how status_for_sqlstate maps SQLSTATE codes to HTTP statuses: 42501 gives 401 for
 * anonymous callers and 403 otherwise, and unknown, empty or unmatched PT codes fall back to 500.
 */
#include <gtest/gtest.h>

#include "rest/db_errors.hpp"

using plova::rest::status_for_sqlstate;

TEST(DbErrors, StatusesAsPostgrestAnswersThem) {
  struct Case {
    const char* code;
    bool anonymous;
    unsigned status;
  };
  const Case cases[] = {
      {"42501", false, 403}, {"42501", true, 401}, {"23505", false, 409}, {"23503", false, 409},
      {"23502", false, 400}, {"P0001", false, 400}, {"42703", false, 400}, {"42883", false, 404},
      {"42P01", false, 404}, {"22P02", false, 400}, {"PT404", false, 404}, {"PTxyz", false, 500},
      {"53300", false, 503}, {"XX000", false, 500}, {"08006", false, 503}, {"", false, 500},
  };
  for (const auto& c : cases) EXPECT_EQ(status_for_sqlstate(c.code, c.anonymous), c.status) << c.code;
}
