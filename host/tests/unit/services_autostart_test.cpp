/*
 * Tests the autostart desktop entry and its bridge commands. autostart_entry_text writes a desktop
 * file that starts the program with --hidden, and autostart_entry_approved reads whether the user
 * has switched it off. bind_autostart_commands connects enable, disable and is-enabled to an
 * AutostartStore. MemoryAutostart keeps the entry in memory and throws on write or remove once
 * error is set.
 */
#include <gtest/gtest.h>

#include "core/commands/command_table.hpp"
#include "core/host_error.hpp"
#include "core/services/autostart_entry.hpp"
#include "fakes.hpp"

namespace plova {
namespace {

TEST(AutostartEntry, StartsTheProgramHiddenAndIsApproved) {
  const auto text = autostart_entry_text("/opt/plova/plova");
  EXPECT_NE(text.find("[Desktop Entry]\n"), std::string::npos);
  EXPECT_NE(text.find("\nType=Application\n"), std::string::npos);
  EXPECT_NE(text.find("\nExec=\"/opt/plova/plova\" --hidden\n"), std::string::npos);
  EXPECT_TRUE(autostart_entry_approved(text));
  // The file name is fixed and doesn't depend on the program path.
  EXPECT_EQ(autostart_entry_file_name(), "com.quorlbyzeph.messenger.desktop");
}

TEST(AutostartEntry, ExecQuotingSurvivesAwkwardPaths) {
  EXPECT_EQ(quote_exec_argument("/home/a b/plova"), "\"/home/a b/plova\"");
  // Inside the double quotes, $, backtick, double quote and backslash each get a backslash.
  EXPECT_EQ(quote_exec_argument("/x/$HOME`id`\"q\\"), "\"/x/\\$HOME\\`id\\`\\\"q\\\\\"");
  // A percent sign is doubled.
  EXPECT_EQ(quote_exec_argument("/x/100%"), "\"/x/100%%\"");
  // In the file the Exec quoting's backslashes are escaped once more as key-file strings.
  const auto text = autostart_entry_text("/x/a\\b");
  // One backslash in the path becomes two through Exec quoting, then four in the file; the C++
  // literal doubles them again to eight.
  EXPECT_NE(text.find("Exec=\"/x/a\\\\\\\\b\" --hidden\n"), std::string::npos) << text;
}

TEST(AutostartEntry, SwitchedOffByTheUserMeansNotApproved) {
  struct Case {
    const char* text;
    bool approved;
  };
  // Only keys in the [Desktop Entry] group count, and spaces around = and CRLF line ends are
  // tolerated. Comments and localized keys such as Hidden[de] are ignored.
  // X-GNOME-Autostart-enabled set to false or 0 switches it off, and empty text or text without
  // the group is not approved.
  for (const auto& c : std::vector<Case>{
           {"[Desktop Entry]\nExec=p --hidden\n", true},
           {"[Desktop Entry]\nHidden=true\n", false},
           {"[Desktop Entry]\nHidden = true\r\n", false},
           {"[Desktop Entry]\nHidden=false\n", true},
           {"[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n", false},
           {"[Desktop Entry]\nX-GNOME-Autostart-enabled=0\n", false},
           {"[Desktop Entry]\nX-GNOME-Autostart-enabled=true\n", true},
           {"# Hidden=true\n[Desktop Entry]\nExec=p\n", true},
           {"[Desktop Entry]\nExec=p\n[Desktop Action x]\nHidden=true\n", true},
           {"[Desktop Entry]\nHidden[de]=true\n", true},
           {"", false},
           {"garbage", false},
       })
    EXPECT_EQ(autostart_entry_approved(c.text), c.approved) << c.text;
}

struct MemoryAutostart : AutostartStore {
  // Reading never fails.
  std::optional<std::string> read_entry() override { return entry; }
  void write_entry(const std::string& text) override {
    if (!error.empty()) throw HostError(error);
    entry = text;
  }
  void remove_entry() override {
    if (!error.empty()) throw HostError(error);
    entry.reset();
  }
  std::optional<std::string> entry;
  std::string error;
};

TEST(AutostartCommands, SwitchOnOffAndUserDisable) {
  CommandRegistry registry;
  declare_host_commands(registry);
  MemoryAutostart store;
  bind_autostart_commands(registry, store, "/opt/plova/plova");
  const auto ask = [&] {
    CommandResult out = CommandResult::failure("no answer");
    // The autostart commands are bridge-scoped, so they must be dispatched with
    // CommandScope::Bridge.
    registry.dispatch({kAutostartIsEnabled, "main", {}}, [&](CommandResult r) { out = r; }, CommandScope::Bridge);
    return out.value;
  };
  const auto run = [&](const char* command) {
    CommandResult out = CommandResult::failure("no answer");
    registry.dispatch({command, "main", {}}, [&](CommandResult r) { out = r; }, CommandScope::Bridge);
    return out;
  };
  EXPECT_EQ(ask(), false);
  ASSERT_TRUE(run(kAutostartEnable).ok);
  EXPECT_EQ(ask(), true);
  // Appending Hidden=true acts as the user switching the entry off.
  store.entry = *store.entry + "Hidden=true\n";
  EXPECT_EQ(ask(), false) << "switched off by the user although the entry exists";
  ASSERT_TRUE(run(kAutostartEnable).ok);
  EXPECT_EQ(ask(), true) << "switching on approves it again";
  ASSERT_TRUE(run(kAutostartDisable).ok);
  EXPECT_EQ(ask(), false);

  // The store's error text is passed through unchanged as the command's error.
  store.error = "Error opening file: Permission denied";
  EXPECT_EQ(run(kAutostartEnable).error, "Error opening file: Permission denied");
  // Through call's default scope the name is unknown.
  EXPECT_FALSE(testing::call(registry, "autostart:enable", {}).ok) << "not callable through invoke";
}

}  // namespace
}  // namespace plova
