/*
 * Tests the shell commands, bound through bind_shell_commands to the shared host state, a
 * recording link opener, a counting main window and the process arguments. Each test builds its
 * own ShellFixture, so values such as the close-to-tray flag start from their defaults.
 */
#include <gtest/gtest.h>

#include "core/commands/command_table.hpp"
#include "core/commands/shell_commands.hpp"
#include "fakes.hpp"

namespace plova {
namespace {

using nlohmann::json;
using testing::call;

struct ShellFixture {
  explicit ShellFixture(std::vector<std::string> argv = {"plova"}) {
    declare_host_commands(registry);
    bind_shell_commands(registry, {state, links, main_window, std::move(argv)});
  }
  HostState state;
  testing::RecordingLinks links;
  testing::CountingMainWindow main_window;
  CommandRegistry registry;
};

TEST(OpenLink, OpensAllowedAddressesAndAnswersNullEitherWay) {
  ShellFixture f;
  // 8 + 3993 = 4001 characters. Like plain http and an address with a space, it is answered but
  // never reaches the opener.
  const std::string long_url = "https://" + std::string(3993, 'a');
  for (const std::string& url : std::vector<std::string>{"https://plova.app/x", "http://plova.app/x", "https://plova.app/a b",
                                "ms-settings:privacy-microphone", long_url}) {
    auto result = call(f.registry, "open_link", {{"url", url}});
    EXPECT_TRUE(result.ok) << url;
    EXPECT_TRUE(result.value.is_null()) << url;
  }
  EXPECT_EQ(f.links.opened, (std::vector<std::string>{"https://plova.app/x", "ms-settings:privacy-microphone"}));

  // A failing opener still gets null back, so callers cannot tell an opened link from one that did
  // not open.
  f.links.succeed = false;
  auto failed = call(f.registry, "open_link", {{"url", "https://plova.app/y"}});
  EXPECT_TRUE(failed.ok);
  EXPECT_TRUE(failed.value.is_null());
}

TEST(LaunchedHidden, AnswersFromTheCommandLine) {
  // Only the exact --hidden argument counts; a value attached with = does not.
  EXPECT_EQ(call(ShellFixture({"plova", "--hidden"}).registry, "launched_hidden", nullptr).value, true);
  EXPECT_EQ(call(ShellFixture({"plova", "--hidden=1"}).registry, "launched_hidden", nullptr).value, false);
  EXPECT_EQ(call(ShellFixture({"plova"}).registry, "launched_hidden", nullptr).value, false);
}

TEST(ShowMain, ShowsTheMainWindowFromAnyWindow) {
  ShellFixture f;
  EXPECT_TRUE(call(f.registry, "show_main", nullptr, "chat-abc").ok);
  EXPECT_TRUE(call(f.registry, "show_main", nullptr, "popup").ok);
  EXPECT_EQ(f.main_window.shown, 2);
}

TEST(CloseToTray, SwitchesTheSharedFlagAndIgnoresMalformedCalls) {
  ShellFixture f;
  // Close-to-tray starts on. A non-boolean enabled value is refused and leaves the flag as it was.
  EXPECT_TRUE(f.state.settings.close_to_tray());
  EXPECT_TRUE(call(f.registry, "set_close_to_tray", {{"enabled", false}}).ok);
  EXPECT_FALSE(f.state.settings.close_to_tray());
  EXPECT_FALSE(call(f.registry, "set_close_to_tray", {{"enabled", "true"}}).ok);
  EXPECT_FALSE(f.state.settings.close_to_tray());
}

}  // namespace
}  // namespace plova
