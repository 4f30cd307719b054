// The tool driver over the process layer, driven with driver_probe: what a
// command hands the run, the sandbox it points the tool into, and how a
// case hears of a run that did not start. The process layer's own tests
// are in process/.
#include "driver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "fixtures.h"
#include "probe/probe_protocol.h"
#include "process/subprocess.h"
#include "text/failure.h"
#include "text/text.h"

namespace suite {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

const std::filesystem::path kProbe = path_from_utf8(DRIVER_PROBE_PATH);

ToolCommand probe_command(const std::vector<std::string>& args) {
  ToolCommand command(kProbe);
  for (const std::string& a : args) command.arg(a);
  return command;
}

// The run, or the test ends with the start error (via CaseFailure, which
// GoogleTest reports as an exception in the test body).
ToolRun run_probe(const std::vector<std::string>& args,
                  std::optional<milliseconds> limit = std::nullopt) {
  ToolCommand command = probe_command(args);
  if (limit) command.timeout(*limit);
  return require_run(command.output(), "probe did not start");
}

milliseconds elapsed_since(Clock::time_point start) {
  return std::chrono::duration_cast<milliseconds>(Clock::now() - start);
}

TEST(DriverTest, LossyTextShowsReplacementForCapturedInvalidUtf8) {
  const ToolRun run = run_probe({"bad-utf8"});
  EXPECT_EQ(lossy_text(run.stdout_bytes), probe::kInvalidUtf8Decoded);
}

// kelo_bin() is the probe in this test program, so tool_command runs it.
// On Windows the home is a Windows path and ZIB_HOME is joined with its
// separator; USERPROFILE reaching the child shows the suite can set it (a
// program started from Linux under Wine gets Wine's own value instead).
#ifdef _WIN32
#define SANDBOX_HOME "C:\\sandbox\\h"
#define SANDBOX_ZIB_HOME "C:\\sandbox\\h\\.zib"
#else
#define SANDBOX_HOME "/sandbox/h"
#define SANDBOX_ZIB_HOME "/sandbox/h/.zib"
#endif
TEST(DriverTest, ToolCommandPointsHomesIntoTheSandbox) {
  const std::string query_all =
      "HOME=" SANDBOX_HOME "\nUSERPROFILE=" SANDBOX_HOME "\nZIB_HOME=" SANDBOX_ZIB_HOME "\n";
  static const struct {
    const char* name;
    std::optional<std::string> home_override;
    std::string expected;
  } kCases[] = {
      {"defaults", std::nullopt, query_all},
      {"HOME replaced by a later override", "/elsewhere",
       "HOME=/elsewhere\nUSERPROFILE=" SANDBOX_HOME "\nZIB_HOME=" SANDBOX_ZIB_HOME "\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ToolCommand command = tool_command(SANDBOX_HOME);
    command.arg("env").arg("HOME").arg("env").arg("USERPROFILE").arg("env").arg("ZIB_HOME");
    if (c.home_override) command.env("HOME", *c.home_override);
    const ToolRun run = require_run(command.output(), "probe did not start");
    EXPECT_EQ(run.stdout_bytes, c.expected);
  }
}

// Every run's per-user folders lie in its sandbox home and exist there, so a
// tool that keeps its settings or cache where its platform's programs do
// writes into the sandbox, never into the user's own folders; the contract's
// three come first, in their order.
TEST(DriverTest, ToolCommandPointsPerUserFoldersIntoTheSandbox) {
  const TempDir home = make_sandbox_home(std::nullopt);
  const std::filesystem::path h = home.path();
  const struct {
    const char* name;
    std::filesystem::path folder;
  } kFolders[] = {
#ifdef _WIN32
      {"APPDATA", h / "AppData" / "Roaming"},
      {"LOCALAPPDATA", h / "AppData" / "Local"},
      {"TEMP", h / "AppData" / "Local" / "Temp"},
      {"TMP", h / "AppData" / "Local" / "Temp"},
#else
      {"XDG_CONFIG_HOME", h / ".config"},
      {"XDG_DATA_HOME", h / ".local" / "share"},
      {"XDG_STATE_HOME", h / ".local" / "state"},
      {"XDG_CACHE_HOME", h / ".cache"},
      {"XDG_RUNTIME_DIR", h / ".run"},
      {"TMPDIR", h / ".tmp"},
#endif
  };
  ToolCommand command = tool_command(h);
  std::string expected;
  for (const auto& f : kFolders) {
    command.arg("env").arg(f.name);
    expected += std::string(f.name) + "=" + path_env_value(f.folder) + "\n";
    EXPECT_TRUE(std::filesystem::is_directory(f.folder)) << f.name;
  }
  const ToolRun run = require_run(command.output(), "probe did not start");
  EXPECT_EQ(run.stdout_bytes, expected);
  const auto& overrides = command.request().env_overrides;
  ASSERT_GE(overrides.size(), 3u);
  EXPECT_EQ(overrides[0].first, "HOME");
  EXPECT_EQ(overrides[1].first, "USERPROFILE");
  EXPECT_EQ(overrides[2].first, "ZIB_HOME");
#ifndef _WIN32
  // A careful tool refuses a runtime folder others can read.
  EXPECT_EQ(std::filesystem::status(h / ".run").permissions(), std::filesystem::perms::owner_all);
#endif
}

// The command reaches the process layer as it was built: each argument, the
// environment overrides in order, the time limit.
TEST(DriverTest, ToolCommandRunsWhatItWasGiven) {
  const ToolRun words = require_run(probe_command({"arg", "two words", "env", "KELO_PROBE_VAR"})
                                        .env("KELO_PROBE_VAR", "one")
                                        .env("KELO_PROBE_VAR", "two")
                                        .output(),
                                    "probe did not start");
  EXPECT_EQ(words.stdout_bytes, "arg:two words\nKELO_PROBE_VAR=two\n");
  EXPECT_FALSE(words.timed_out);

  const auto start = Clock::now();
  const ToolRun limited = run_probe({"sleep", "30000"}, milliseconds(2000));
  EXPECT_LT(elapsed_since(start), milliseconds(10000));
  EXPECT_TRUE(limited.timed_out);
  EXPECT_EQ(limited.exit_code, kKilledAtTimeLimitExitCode);
}

// A case turns a start error into "<its message>: <description>".
TEST(DriverTest, RequireRunEndsTheCaseWithTheStartError) {
  const TempDir dir = TempDir::create();
  const RunOutcome outcome = ToolCommand(dir.path() / "no-such-program").arg("x").output();
  ASSERT_TRUE(std::holds_alternative<StartError>(outcome));
  const std::string& description = std::get<StartError>(outcome).description;
  EXPECT_TRUE(contains(description, path_text(dir.path() / "no-such-program"))) << description;
  try {
    (void)require_run(outcome, "failed to run kelo list");
    ADD_FAILURE() << "require_run accepted a start error";
  } catch (const CaseFailure& failure) {
    EXPECT_EQ(std::string(failure.what()), "failed to run kelo list: " + description);
  }
}

}  // namespace
}  // namespace suite
