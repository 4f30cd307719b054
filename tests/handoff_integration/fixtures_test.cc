// The sandbox home, the manifest, the tool copy and the perch fixtures.
// kelo_bin() is driver_probe in this test program.
#include "fixtures.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "driver.h"
#include "file_steps.h"
#include "kelo_bin.h"
#include "perch_fixtures.h"
#include "process/subprocess.h"
#include "test_support/read_file.h"
#include "text/failure.h"
#include "text/text.h"
#include "user_folders.h"

namespace suite {
namespace {

namespace fs = std::filesystem;

using test_support::read_file;

// Each row builds its own home, so a manifest from one row cannot be seen by the next. The
// malformed row shows that the text is stored without being parsed.
TEST(SandboxHomeTest, LayoutWithAndWithoutManifest) {
  // The path goes into the expected text unchanged, so the comparison holds only for a tool path
  // without a backslash, quote or control character.
  const std::string forward = path_text(kelo_bin());
  const std::string settings =
      R"({"env":{"KELO":")" + forward + R"(","LIVE":")" + forward + R"( live"},"hooks":{}})";
  static const struct {
    const char* name;
    std::optional<std::string_view> manifest;
  } kCases[] = {
      {"no manifest", std::nullopt},
      {"malformed manifest stored as given", "NOT JSON"},
      {"foreign plugin only", R"({"version":2,"plugins":{"other@mp":[{"installPath":"/x"}]}})"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const TempDir home = make_sandbox_home(c.manifest);
    EXPECT_TRUE(fs::is_directory(home.path() / ".claude" / "plugins"));
    const std::optional<std::string> manifest = read_file(manifest_path(home.path()));
    // One comparison covers both situations: without a manifest the read must give nothing, and
    // with one it must give back exactly the text passed in.
    EXPECT_EQ(manifest, c.manifest ? std::optional<std::string>(*c.manifest) : std::nullopt);
    EXPECT_EQ(read_file(home.path() / ".claude" / "settings.json"), settings);
    EXPECT_EQ(read_file(home.path() / ".claude" / "LIVE_AGENT_IDS.json"),
              R"({"ids":[],"last_used":""})");
    // The fixture leaves .zib to whoever needs it, such as write_listener_perch. An entry of
    // user_folders() placed below .zib would break this expectation.
    EXPECT_FALSE(fs::exists(home.path() / ".zib"));
  }
}

// The rows cover a path that needs no change, a drive path, mixed separators and a network path,
// whose two leading backslashes must both survive as slashes.
TEST(SandboxHomeTest, SettingsNameTheToolWithForwardSlashesOnly) {
  static const struct {
    const char* tool;
    const char* named;
  } kCases[] = {
      {"/opt/kelo/bin/kelo", "/opt/kelo/bin/kelo"},
      {R"(C:\Users\me\.cargo\bin\kelo.exe)", "C:/Users/me/.cargo/bin/kelo.exe"},
      {R"(C:/mixed\sep/kelo.exe)", "C:/mixed/sep/kelo.exe"},
      {R"(\\server\share\kelo.exe)", "//server/share/kelo.exe"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.tool);
    const std::string text = settings_text(c.tool);
    EXPECT_EQ(text, std::string(R"({"env":{"KELO":")") + c.named + R"(","LIVE":")" + c.named +
                        R"( live"},"hooks":{}})");
    // The exact comparison above fixes the bytes; parsing shows that they are also a valid
    // document and that the " live" suffix lies inside the string.
    const nlohmann::json parsed = nlohmann::json::parse(text);
    EXPECT_EQ(parsed["env"]["LIVE"], std::string(c.named) + " live");
  }
}

// Unlike the settings, the manifest keeps backslashes and escapes them, so the path must read back
// exactly as given. In the last row `dir` holds a real quote, line break, tab and byte 0x01, while
// `embedded` is a raw literal that spells out their escapes.
TEST(ManifestTest, InstallPathIsEmbeddedAndReadsBackUnchanged) {
  static const struct {
    const char* dir;
    const char* embedded;
  } kCases[] = {
      {"/tmp/kelo-suite-0123/install dir", "/tmp/kelo-suite-0123/install dir"},
      {R"(C:\Users\me\AppData\Local\Temp\kelo-suite-1)",
       R"(C:\\Users\\me\\AppData\\Local\\Temp\\kelo-suite-1)"},
      {R"(C:/mixed\sep/x)", R"(C:/mixed\\sep/x)"},
      {R"(\\server\share)", R"(\\\\server\\share)"},
      // A temporary folder may hold anything a file name can.
      {"/tmp/t\"mp\nx\ty\x01/kelo-suite-2", R"(/tmp/t\"mp\nx\ty\u0001/kelo-suite-2)"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.dir);
    const std::string text = manifest_for_install_path(c.dir);
    EXPECT_EQ(text, std::string(R"({"version":2,"plugins":{"zib@plexar":[{"installPath":")") +
                        c.embedded + R"(","version":"test-bin-b","scope":"user"}]}})");
    const nlohmann::json parsed = nlohmann::json::parse(text);
    EXPECT_EQ(parsed["plugins"]["zib@plexar"][0]["installPath"], c.dir);
    EXPECT_EQ(parsed["version"], 2);
  }
}

TEST(CopyToolTest, CopyIsIdenticalRunnableAndReplacesAnOldOne) {
  const TempDir dir = TempDir::create();
  // An old file under the tool's name makes the copy take the replacing path; in an empty folder
  // the test would pass even if replacing failed.
  write_file_or_fail(dir.path() / kelo_bin().filename(), "stale");
  const fs::path copy = copy_tool_into(dir.path());
  EXPECT_EQ(copy, dir.path() / kelo_bin().filename());
  EXPECT_EQ(read_file(copy), read_file(kelo_bin()));
  // The file replaced had its own mode, so this shows that the permissions come from the tool and
  // not from the stale file.
  EXPECT_EQ(fs::status(copy).permissions(), fs::status(kelo_bin()).permissions());
  // Exactly one entry means the copy took the old file's place and left no helper file beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

  // Equal bytes and mode do not prove that the copy starts. The probe exits with the number it is
  // given, so 5 can only come from a real run.
  const ToolRun run = require_run(ToolCommand(copy).arg("exit").arg("5").output(), "copy");
  EXPECT_EQ(run.exit_code, 5);
}

// Only the start of the message is compared, because the rest holds the system's error text and
// the paths. An exception of another type is not caught here and fails the test.
TEST(CopyToolTest, MissingDirectoryFailsWithItsOwnMessage) {
  const TempDir dir = TempDir::create();
  try {
    copy_tool_into(dir.path() / "not-created");
    ADD_FAILURE() << "copy into a missing directory succeeded";
  } catch (const CaseFailure& failure) {
    EXPECT_TRUE(std::string(failure.what()).starts_with("failed to copy test binary: "))
        << failure.what();
  }
}

TEST(PerchFixtureTest, ListenerPerchNamesTheSuiteProcess) {
  const TempDir home = make_sandbox_home(std::nullopt);
  const fs::path perch = write_listener_perch(home.path(), "dup-bypass-test");
  EXPECT_EQ(perch, home.path() / ".zib" / "keloery" / "dup-bypass-test");
  EXPECT_TRUE(fs::is_directory(perch / "inbox"));
  EXPECT_TRUE(fs::is_empty(perch / "inbox"));
  EXPECT_EQ(read_file(perch / "ready"), "");
  // Compared as text, so the order of the keys counts as well as their values. The pid must be
  // that of this test process, the one that wrote the perch.
  EXPECT_EQ(
      read_file(perch / "info.json"),
      R"({"kelo_id":"dup-bypass-test","started":"2026-04-19T00:00:00Z","mode":"listen","pid":)" +
          std::to_string(::getpid()) + R"(,"session_id":"test","state":"listener"})");
}

// The probe stands in for the tool: `live ...` writes its arguments and the
// three homes it was given to the file named by its last argument, then
// exits with 3. The id is such a file in the sandbox.
TEST(PerchFixtureTest, StopLiveAgentRunsLiveStopInTheSandboxAndIgnoresAFailure) {
  const TempDir home = make_sandbox_home(std::nullopt);
  // The id doubles as the probe's output file: it is the last argument of `live stop <id>`, so the
  // probe writes its record there.
  const fs::path record = home.path() / "live-stop-record";
  const std::string id = record.string();
  // The probe exits with 3 here, so returning without a throw shows that a failing stop does not
  // fail the case.
  EXPECT_NO_THROW(stop_live_agent(home.path(), id));
  const std::string h = home.path().string();
  EXPECT_EQ(read_file(record), "argv: live stop " + id + "\nHOME=" + h + "\nUSERPROFILE=" + h +
                                   "\nZIB_HOME=" + (home.path() / ".zib").string() + "\n");
}

TEST(PerchFixtureTest, LiveStopCommandHasTheTenSecondLimit) {
#ifdef _WIN32
  // The separators differ by platform because ZIB_HOME is expected to be joined to the home with
  // the native one.
  const std::string home = "C:\\sandbox\\h";
  const std::string zib_home = "C:\\sandbox\\h\\.zib";
#else
  const std::string home = "/sandbox/h";
  const std::string zib_home = "/sandbox/h/.zib";
#endif
  // The command is built and inspected but not run, so the home need not exist.
  const ToolCommand command = live_stop_command(home, "quiro");
  const ProcessRequest& request = command.request();
  EXPECT_EQ(request.program, kelo_bin());
  EXPECT_EQ(request.args, (std::vector<std::string>{"live", "stop", "quiro"}));
  EXPECT_EQ(request.time_limit, std::chrono::milliseconds(10000));
  // The sandbox's homes first, then its per-user folders (user_folders.h).
  const std::vector<std::pair<std::string, std::string>> homes = {
      {"HOME", home}, {"USERPROFILE", home}, {"ZIB_HOME", zib_home}};
  // The size must be checked first and must end the test on a mismatch: std::equal below reads as
  // many overrides as `homes` has entries, without knowing where they end.
  ASSERT_EQ(request.env_overrides.size(), homes.size() + user_folders().size());
  EXPECT_TRUE(std::equal(homes.begin(), homes.end(), request.env_overrides.begin()));
}

struct ExistsRow {
  const char* name;
  const char* relative;
  bool exists;
};

void expect_exists_rows(const fs::path& dir, const std::vector<ExistsRow>& rows) {
  for (const ExistsRow& c : rows) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(path_exists(dir / c.relative), c.exists);
  }
}

// The last row looks for a name beneath a regular file, a lookup that cannot succeed. It must come
// back as false and not as an exception.
TEST(FileStepsTest, PathExistsTreatsErrorsAsMissing) {
  const TempDir dir = TempDir::create();
  write_file_or_fail(dir.path() / "file", "");
  expect_exists_rows(dir.path(), {
                                     {"file", "file", true},
                                     {"directory", ".", true},
                                     {"missing", "missing", false},
                                     {"below a file", "file/child", false},
                                 });
}

TEST(FileStepsTest, PathExistsFollowsLinks) {
  const TempDir dir = TempDir::create();
  write_file_or_fail(dir.path() / "file", "");
  std::error_code error;
  fs::create_symlink(dir.path() / "file", dir.path() / "good-link", error);
  // symlink_status looks at the entry itself without following it, so a call that reported success
  // but made no link is noticed and the test is skipped.
  if (error || !fs::is_symlink(fs::symlink_status(dir.path() / "good-link", error))) {
    GTEST_SKIP() << "links cannot be made here (MinGW's library has no create_symlink, and "
                    "Wine's CreateSymbolicLinkW reports success without making a link)";
  }
  // Links are known to work by now, so the throwing overload is used and a failure here fails the
  // test. The link itself exists; path_exists must still say false, as its target does not.
  fs::create_symlink(dir.path() / "nowhere", dir.path() / "dangling-link");
  expect_exists_rows(dir.path(), {
                                     {"link to a file", "good-link", true},
                                     {"dangling link", "dangling-link", false},
                                 });
}

}  // namespace
}  // namespace suite
