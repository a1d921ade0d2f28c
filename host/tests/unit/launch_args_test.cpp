/*
 * Tests has_hidden_flag, which is true only when some argument equals "--hidden" exactly. Case
 * changes, spaces, a single dash and an "=value" suffix don't count, and an empty list is false.
 */
#include <gtest/gtest.h>

#include "core/launch_args.hpp"

namespace plova {
namespace {

TEST(HiddenFlag, CountsOnlyTheExactWholeArgument) {
  struct Case {
    std::vector<std::string> args;
    bool hidden;
  };
  const Case cases[] = {
      {{"plova"}, false},
      {{"plova", "--hidden"}, true},
      {{"plova", "--other", "--hidden", "x"}, true},
      {{"plova", "--Hidden"}, false},
      {{"plova", "--HIDDEN"}, false},
      {{"plova", "--hidden=1"}, false},
      {{"plova", "-hidden"}, false},
      {{"plova", " --hidden"}, false},
      {{"plova", "--hidden "}, false},
      {{"plova", "hidden"}, false},
      {{}, false},
  };
  for (const auto& c : cases) {
    std::string joined;
    // Brackets make leading or trailing spaces visible in a failure message.
    for (const auto& a : c.args) joined += "[" + a + "]";
    EXPECT_EQ(has_hidden_flag(c.args), c.hidden) << joined;
  }
}

}  // namespace
}  // namespace plova
