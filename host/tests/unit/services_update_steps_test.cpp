/*
 * Tests the self-update flow: the address and build-number helpers, run_update driving an
 * UpdatePlatform, and the install_update and open_download_page commands. run_update fetches the
 * manifest with the download tool and compares its build to the running one. It then downloads the
 * named file into the temporary folder, checks its digest, starts the installer and hands over,
 * announcing each phase through send_phase. Every failure ends the run with one k* message, and
 * the platform log shows how far the run got.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/commands/command_table.hpp"
#include "core/services/update_steps.hpp"
#include "fakes.hpp"

namespace plova::update {
namespace {

// A lower-case 64-digit digest reported by both the default manifest and the default file hash, so
// the default run succeeds.
const std::string kDigest = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";

// Scripted platform: answers the manifest fetch and the download from fields, records every call.
struct ScriptedPlatform : UpdatePlatform {
  // The first tool call is always answered as the manifest fetch and every later one as the
  // download, so a test reshapes either answer through its field.
  ToolRun run_download_tool(const std::vector<std::string>& arguments) override {
    tool_calls.push_back(arguments);
    if (tool_calls.size() == 1) return manifest_run;
    return download_run;
  }
  void send_phase(std::string_view phase) override { log.emplace_back(phase); }
  bool make_room() override {
    log.emplace_back("make_room");
    return room;
  }
  // Paths sit under a fixed folder so the expected download and installer arguments can name them
  // exactly.
  std::string path_in_temporary_folder(const std::string& file) override { return "/tmp/quorlbyzeph-update/" + file; }
  std::optional<std::string> file_sha256(const std::string&) override {
    // Lets a test make the digest step throw, to check how run_update reports an exception.
    if (throw_on_digest) throw std::runtime_error("worker died");
    return digest;
  }
  void remove_temporary_folder() override { log.emplace_back("remove"); }
  bool start_installer(const std::string& path, const std::vector<std::string>& arguments) override {
    log.emplace_back("start " + path);
    installer_arguments = arguments;
    return installer_starts;
  }
  void hand_over() override { log.emplace_back("hand_over"); }

  ToolRun manifest_run{true, 0, R"({"build":330,"sha256":")" + kDigest + R"(","file":"plova-330.run"})"};
  ToolRun download_run{true, 0, ""};
  bool room = true;
  std::optional<std::string> digest = kDigest;
  bool throw_on_digest = false;
  bool installer_starts = true;
  std::vector<std::vector<std::string>> tool_calls;
  std::vector<std::string> log;
  std::vector<std::string> installer_arguments;
};

// Running build 329, one below the default manifest's 330; the platform name and fetch time
// reappear in the manifest address.
UpdateSettings settings() { return {"329", "https://proj.supabase.co", "linux", 1700000000}; }

const std::string kFolder = "https://proj.supabase.co/storage/v1/object/public/downloads";

TEST(UpdateAddresses, BackendAddressRule) {
  // Surrounding whitespace and trailing slashes are dropped before the storage path is appended.
  EXPECT_EQ(downloads_folder_url("  https://proj.supabase.co///\n"), kFolder);
  EXPECT_EQ(downloads_folder_url("https://a-b.c0"), "https://a-b.c0/storage/v1/object/public/downloads");
  // Refused: empty or host-less, plain http, a port, a path, user info, an upper-case scheme, a
  // query and bytes above 0x7F.
  for (const char* bad : {"", "https://", "http://proj.supabase.co", "https://127.0.0.1:8443", "https://h/path",
                          "https://user@h", "HTTPS://h", "https://h?x", "https://h\xC3\xA9"})
    EXPECT_FALSE(downloads_folder_url(bad)) << bad;
}

TEST(UpdateAddresses, ManifestAndInstallerUrls) {
  EXPECT_EQ(manifest_url(kFolder, "linux", 1700000000), kFolder + "/latest-linux.json?t=1700000000");
  // A negative fetch time is written as 0 in the t query.
  EXPECT_EQ(manifest_url(kFolder, "windows", -5), kFolder + "/latest-windows.json?t=0");
  EXPECT_EQ(installer_url(kFolder, "Setup.exe", 330), kFolder + "/Setup.exe?b=330");
}

TEST(UpdateAddresses, BuildNumberIsPlainDecimal) {
  EXPECT_EQ(parse_build_number("329"), 329u);
  EXPECT_EQ(parse_build_number("18446744073709551615"), UINT64_MAX);
  // Refused: empty, one past UINT64_MAX, a sign, an inner space, hex and trailing letters.
  for (const char* bad : {"", "18446744073709551616", "+329", "-1", "32 9", "0x1", "329a"})
    EXPECT_FALSE(parse_build_number(bad)) << bad;
}

TEST(UpdateSteps, SuccessfulRunDownloadsChecksStartsAndHandsOver) {
  ScriptedPlatform platform;
  const auto outcome = run_update(settings(), platform);
  EXPECT_TRUE(outcome.handed_over);
  // Both tool calls share these options. The fetch adds only the manifest address. The download
  // adds an output path in the temporary folder and the installer address tagged with the new
  // build.
  const std::vector<std::string> common{"-fsSL",  "--proto",         "=https", "--retry",    "2",
                                        "--connect-timeout", "20", "--max-time", "900", "--max-filesize",
                                        "209715200"};
  ASSERT_EQ(platform.tool_calls.size(), 2u);
  auto fetch = common;
  fetch.push_back(kFolder + "/latest-linux.json?t=1700000000");
  EXPECT_EQ(platform.tool_calls[0], fetch);
  auto download = common;
  download.insert(download.end(),
                  {"-o", "/tmp/quorlbyzeph-update/plova-330.run", kFolder + "/plova-330.run?b=330"});
  EXPECT_EQ(platform.tool_calls[1], download);
  // make_room is called after the downloading phase is announced, and no remove appears, so a
  // successful run keeps the temporary folder.
  EXPECT_EQ(platform.log, (std::vector<std::string>{"checking", "downloading", "make_room", "installing",
                                                    "start /tmp/quorlbyzeph-update/plova-330.run", "restarting",
                                                    "hand_over"}));
  EXPECT_EQ(platform.installer_arguments, (std::vector<std::string>{"/P", "/R", "/UPDATE"}));
}

TEST(UpdateSteps, UpperCaseDigestMatchesTheLowerCaseOne) {
  ScriptedPlatform platform;
  std::string upper = kDigest;
  // Every hex digit of the manifest digest is upper-cased; the run must still hand over, so the
  // digest match ignores case.
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  platform.manifest_run.output = R"({"build":330,"sha256":")" + upper + R"(","file":"plova-330.run"})";
  EXPECT_TRUE(run_update(settings(), platform).handed_over);
}

// Each failure: what the platform does, the message, and the log of phases and actions.
struct FailureCase {
  // Label printed with each failing expectation.
  const char* name;
  // Changes the default settings or platform before the run.
  std::function<void(UpdateSettings&, ScriptedPlatform&)> arrange;
  std::string_view message;
  // Expected platform log: the phases sent and the actions taken, in order.
  std::vector<std::string> log;
};

TEST(UpdateSteps, EachFailureEndsTheRunWithItsMessage) {
  const auto manifest = [](ScriptedPlatform& p, std::string text) { p.manifest_run.output = std::move(text); };
  const std::vector<std::string> checked{"checking"};
  const std::vector<std::string> downloaded{"checking", "downloading", "make_room"};
  // Settings errors end the run before any phase, manifest errors after checking, and
  // download-side errors after make_room. Only a digest mismatch removes the temporary folder, and
  // a failed installer start sends no restarting phase. The same-build case carries an invalid
  // file name yet still reports the newest version, so the build comparison comes before the file
  // rules.
  const std::vector<FailureCase> cases{
      {"build number", [](auto& s, auto&) { s.build_number = "329b"; }, kCantUpdateItself, {}},
      {"backend with port", [](auto& s, auto&) { s.backend_url = "https://127.0.0.1:8443"; }, kNoUpdateAddress, {}},
      {"tool missing", [](auto&, auto& p) { p.manifest_run = {false, -1, ""}; }, kDownloadDidNotStart, checked},
      {"http error", [](auto&, auto& p) { p.manifest_run = {true, 22, ""}; }, kDownloadDidNotFinish, checked},
      {"not json", [&](auto&, auto& p) { manifest(p, "<html>"); }, kUnreadableDetails, checked},
      {"same build", [&](auto&, auto& p) { manifest(p, R"({"build":329,"file":"../x"})"); }, kAlreadyNewest, checked},
      {"no file", [&](auto&, auto& p) { manifest(p, R"({"build":330,"sha256":")" + kDigest + "\"}"); },
       kWebsiteOnly, checked},
      {"null sha", [&](auto&, auto& p) { manifest(p, R"({"build":330,"sha256":null,"file":"a"})"); }, kWebsiteOnly,
       checked},
      {"bad file", [&](auto&, auto& p) { manifest(p, R"({"build":330,"sha256":")" + kDigest + R"(","file":".x"})"); },
       kUnreadableDetails, checked},
      {"short sha", [&](auto&, auto& p) { manifest(p, R"({"build":330,"sha256":"abc","file":"a"})"); },
       kUnreadableDetails, checked},
      {"no room", [](auto&, auto& p) { p.room = false; }, kNoRoom, downloaded},
      {"download cut", [](auto&, auto& p) { p.download_run = {true, 28, ""}; }, kDownloadDidNotFinish, downloaded},
      {"unreadable file", [](auto&, auto& p) { p.digest.reset(); }, kCantCheck, downloaded},
      {"wrong digest", [](auto&, auto& p) { p.digest = std::string(64, '0'); }, kDigestMismatch,
       {"checking", "downloading", "make_room", "remove"}},
      {"installer", [](auto&, auto& p) { p.installer_starts = false; }, kInstallerDidNotStart,
       {"checking", "downloading", "make_room", "installing", "start /tmp/quorlbyzeph-update/plova-330.run"}},
      {"worker died", [](auto&, auto& p) { p.throw_on_digest = true; }, kStoppedUnexpectedly, downloaded},
  };
  for (const auto& c : cases) {
    auto s = settings();
    ScriptedPlatform platform;
    c.arrange(s, platform);
    const auto outcome = run_update(s, platform);
    EXPECT_FALSE(outcome.handed_over) << c.name;
    EXPECT_EQ(outcome.message, c.message) << c.name;
    EXPECT_EQ(platform.log, c.log) << c.name;
  }
}

TEST(UpdateCommands, AnswerTheFailureFromTheWorkerAndOpenTheDownloadPage) {
  CommandRegistry registry;
  declare_host_commands(registry);
  ScriptedPlatform platform;
  platform.manifest_run.output = R"({"build":329})";
  testing::RecordingLinks links;
  int jobs = 0;
  // The job runner counts each job and runs it inline, so install_update answers at once; one
  // install starts exactly one job.
  bind_update_commands(registry, {[] { return settings(); }, platform, links, "https://maker.example/download/linux",
                                  [&](std::function<void()> job) {
                                    ++jobs;
                                    job();
                                  }});
  const auto result = testing::call(registry, "install_update", {}, "chat-x");
  EXPECT_EQ(jobs, 1);
  // A manifest at build 329, equal to the running build, turns the worker's failure message into
  // the command's error text.
  EXPECT_EQ(result.error, "You already have the newest version.");
  EXPECT_TRUE(testing::call(registry, "open_download_page", {}).ok);
  EXPECT_EQ(links.opened, (std::vector<std::string>{"https://maker.example/download/linux"}));
}

TEST(UpdateCommands, NoWorkerMeansTheUpdateStoppedUnexpectedly) {
  CommandRegistry registry;
  declare_host_commands(registry);
  ScriptedPlatform platform;
  testing::RecordingLinks links;
  // A runner that throws instead of starting the job makes install_update answer with the
  // unexpected-stop message.
  bind_update_commands(registry, {[] { return settings(); }, platform, links, "",
                                  [](std::function<void()>) { throw std::runtime_error("no threads"); }});
  EXPECT_EQ(testing::call(registry, "install_update", {}).error, "The update stopped unexpectedly.");
}

}  // namespace
}  // namespace plova::update
