// Runs the tool (or any program) as a child process and captures its result.
//
//   ToolRun run = require_run(tool_command(home).arg("list").output(),
//                             "failed to run kelo list");
//
// Environment overrides reach the child only; the test process's own
// environment is never touched, so cases with different sandboxes can run at
// the same time.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "process/subprocess.h"

namespace suite {

// One prepared run, used once.
class ToolCommand {
 public:
  explicit ToolCommand(std::filesystem::path program);

  // Appends one element of the argument vector; no shell is involved.
  ToolCommand& arg(std::string_view value);
  // Adds an environment override for the child; a later override of the
  // same name replaces the earlier one.
  ToolCommand& env(std::string_view name, std::string_view value);
  // Kills the child's whole process group if it runs longer than `limit`.
  ToolCommand& timeout(std::chrono::milliseconds limit);
  // How long the run should take (a poll, its pulse interval), for a run
  // that meets the ceiling to say; changes nothing else.
  ToolCommand& expect_duration(std::chrono::milliseconds duration);

  // Runs to the end. Only a failure to start is an error; any exit code and
  // any output are results. A run without a time limit of its own is killed
  // at the suite's ceiling (options/suite_options.h), which ends the case with
  // "kelo did not exit within N s" (CaseFailure) and below it what the run
  // was asked and what it was doing (ceiling_report.h).
  RunOutcome output() const;

  const ProcessRequest& request() const { return request_; }

 private:
  ProcessRequest request_;
  std::optional<std::chrono::milliseconds> expected_duration_;
};

// The tool at kelo_bin(), with HOME and USERPROFILE set to `home` and
// ZIB_HOME to `home`/.zib, in that order, then each of user_folders() to
// its folder in `home` (make_sandbox_home makes them).
ToolCommand tool_command(const std::filesystem::path& home);

// The run, or the case ends with `what` + ": " + the start error.
ToolRun require_run(RunOutcome outcome, std::string_view what);

// A run's exit code in assertions: compares as the number, and a failure
// message shows it as the system names it (exit_report, process/subprocess.h), so that
// ASSERT_EQ(exit_of(run), ExitCode{0}) reads "exit code 0xC0000135 (DLL not
// found)" where a bare int would read -1073741515.
struct ExitCode {
  std::int32_t value = 0;
  friend bool operator==(ExitCode, ExitCode) = default;
};
inline ExitCode exit_of(const ToolRun& run) { return ExitCode{run.exit_code}; }
void PrintTo(ExitCode code, std::ostream* out);
// The exit code where a message of a case's own shows it as a number: "1",
// "-6 (killed by SIGABRT)".
std::string code_text(const ToolRun& run);

}  // namespace suite
