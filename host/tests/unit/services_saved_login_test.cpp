/*
 * Tests the saved login. serialize_saved_login and parse_saved_login turn an email and password
 * into a compact JSON record and back. bind_saved_login_commands connects save_login, saved_login
 * and forget_login to a CredentialStore, and only the main window may use them. MemoryStore counts
 * writes and deletes, so a test can prove that a refused call never touched the store.
 */
#include <gtest/gtest.h>

#include "core/commands/command_table.hpp"
#include "core/services/saved_login.hpp"
#include "fakes.hpp"

namespace plova {
namespace {

// An in-memory password store that can be made unavailable or refusing.
struct MemoryStore : CredentialStore {
  // Every attempt is counted, even a failed one. Unavailable is checked before refusal, and an
  // empty WriteResult means the write succeeded.
  WriteResult write_secret(const std::string& secret) override {
    ++writes;
    if (unavailable) return {Outcome::Unavailable, {}};
    if (!refusal.empty()) return {Outcome::Refused, refusal};
    entry = secret;
    return {};
  }
  // While unavailable, a read returns no entry even if one is held.
  std::optional<std::string> read_secret() override { return unavailable ? std::nullopt : entry; }
  void delete_secret() override {
    ++deletes;
    // The delete is counted, but while unavailable the entry is kept.
    if (!unavailable) entry.reset();
  }
  std::optional<std::string> entry;
  bool unavailable = false;
  std::string refusal;
  int writes = 0;
  int deletes = 0;
};

class SavedLoginCommands : public ::testing::Test {
 protected:
  // Each test gets a registry with every host command declared and the saved-login commands bound
  // to this store.
  SavedLoginCommands() {
    declare_host_commands(registry);
    bind_saved_login_commands(registry, store);
  }
  CommandResult save(const std::string& email, const std::string& password, const std::string& caller = "main") {
    return testing::call(registry, "save_login", {{"email", email}, {"password", password}}, caller);
  }
  CommandRegistry registry;
  MemoryStore store;
};

TEST(SavedLoginRecord, IsCompactJsonWithEmailFirst) {
  // The quote and backslash are escaped, the é stays raw UTF-8, and the email key comes first with
  // no spaces.
  EXPECT_EQ(serialize_saved_login({"a@b.c", "p\"w\\\xC3\xA9"}), R"({"email":"a@b.c","password":"p\"w\\)"
                                                                    "\xC3\xA9\"}");
  EXPECT_EQ(parse_saved_login(R"({"email":"a@b.c","password":"pw"})"), (SavedLogin{"a@b.c", "pw"}));
  // Parsing ignores key order and surrounding whitespace.
  EXPECT_EQ(parse_saved_login(R"( {"password":"pw", "email":"a@b.c"} )"), (SavedLogin{"a@b.c", "pw"}));
}

TEST(SavedLoginRecord, AnythingElseIsNotTheRecord) {
  // Rejected: non-JSON, a non-object, a missing key, a wrong type, a null password and trailing
  // text.
  for (const char* text : {"", "hunter2", "null", "[]", R"({"email":"a@b.c"})", R"({"email":1,"password":"x"})",
                           R"({"email":"a","password":null})", R"({"email":"a","password":"b"} x)"})
    EXPECT_FALSE(parse_saved_login(text)) << text;
}

TEST_F(SavedLoginCommands, StoresReadsAndForgetsFromTheMainWindow) {
  ASSERT_TRUE(save("ann@example.com", "s3cret").ok);
  EXPECT_EQ(store.entry, R"({"email":"ann@example.com","password":"s3cret"})");
  const auto read = testing::call(registry, "saved_login", {});
  EXPECT_EQ(read.value, (nlohmann::json{{"email", "ann@example.com"}, {"password", "s3cret"}}));
  ASSERT_TRUE(testing::call(registry, "forget_login", {}).ok);
  EXPECT_FALSE(store.entry);
  EXPECT_TRUE(testing::call(registry, "saved_login", {}).value.is_null());
  // Forgetting when nothing is stored still succeeds.
  EXPECT_TRUE(testing::call(registry, "forget_login", {}).ok) << "forgetting nothing is fine";
}

TEST_F(SavedLoginCommands, ByteLimitsAreInclusive) {
  const std::string email320(320, 'e'), password1024(1024, 'p');
  // Exactly 320 email bytes and 1024 password bytes are accepted.
  EXPECT_TRUE(save(email320, password1024).ok);
  // Multi-byte characters count in bytes: 161 two-byte characters are 322 bytes.
  std::string wide_email;
  for (int i = 0; i < 161; ++i) wide_email += "\xC3\xA9";
  struct Case {
    std::string email, password;
  };
  // One byte over either limit, an empty field, or an email of 161 two-byte characters (322 bytes)
  // gives the same text. Only the first save above reaches the store, so writes ends at 1.
  for (const auto& c : std::vector<Case>{{email320 + "e", "pw"},
                                         {"a@b.c", password1024 + "p"},
                                         {"", "pw"},
                                         {"a@b.c", ""},
                                         {wide_email, "pw"}}) {
    const auto result = save(c.email, c.password);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "Nothing to save.");
  }
  EXPECT_EQ(store.writes, 1);
}

TEST_F(SavedLoginCommands, OtherWindowsMayNotTouchIt) {
  store.entry = R"({"email":"ann@example.com","password":"s3cret"})";
  // For any label but main, saving is refused, saved_login answers null and forget_login succeeds
  // without deleting.
  for (const char* label : {"chat-abc", "popup"}) {
    // Not even the lengths are looked at.
    const auto refused = save("", "", label);
    EXPECT_EQ(refused.error, "Not allowed here.");
    EXPECT_TRUE(testing::call(registry, "saved_login", {}, label).value.is_null());
    EXPECT_TRUE(testing::call(registry, "forget_login", {}, label).ok);
  }
  // The store was never written or deleted, and the entry survives.
  EXPECT_EQ(store.writes, 0);
  EXPECT_EQ(store.deletes, 0);
  EXPECT_TRUE(store.entry);
}

TEST_F(SavedLoginCommands, StoreFailuresAreReportedOnlyWhenSaving) {
  store.unavailable = true;
  // An unavailable store gives a fixed text when saving, while a read answers null and forgetting
  // succeeds.
  EXPECT_EQ(save("a@b.c", "pw").error, "The password store isn't available.");
  EXPECT_TRUE(testing::call(registry, "saved_login", {}).value.is_null());
  EXPECT_TRUE(testing::call(registry, "forget_login", {}).ok);

  store.unavailable = false;
  store.refusal = "Cannot create an item in a locked collection";
  const auto refused = save("a@b.c", "pw");
  EXPECT_EQ(refused.error, "Cannot create an item in a locked collection");
  // The store's refusal text is passed through unchanged and must not contain the password.
  EXPECT_EQ(refused.error.find("pw"), std::string::npos);
}

TEST_F(SavedLoginCommands, AForeignEntryReadsAsNothingAndStaysInPlace) {
  // An entry that doesn't parse as the record reads as null and is left in place rather than
  // deleted.
  store.entry = "not json";
  EXPECT_TRUE(testing::call(registry, "saved_login", {}).value.is_null());
  EXPECT_EQ(store.entry, "not json");
  EXPECT_EQ(store.deletes, 0);
}

}  // namespace
}  // namespace plova
