// The end of a case: processes it left running are named and killed (but
// not before), a failing case gives a shell line per tool run, and a
// sandbox that cannot be removed is reported. The record hears the runs
// as the driver announces them; driver_probe stands in for the tool.
#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "case_end/case_processes.h"
#include "case_end/case_record.h"
#include "case_end/repro.h"
#include "case_end/temp_dir.h"
#include "events/case_events.h"
#include "process/process_table.h"
#include "process/subprocess.h"
#include "test_support/value_after.h"
#include "text/failure.h"
#include "text/text.h"

#ifndef DRIVER_PROBE_PATH
#error "DRIVER_PROBE_PATH must name the driver_probe binary"
#endif

namespace suite {
namespace {

const std::filesystem::path kProbe = DRIVER_PROBE_PATH;

bool alive(pid_t pid) { return ::kill(pid, 0) == 0; }

ProcessRequest command(std::vector<std::string> args, std::filesystem::path program = kProbe) {
  ProcessRequest request;
  request.program = std::move(program);
  request.args = std::move(args);
  return request;
}

// The run's result; a run that did not start fails the test.
ToolRun started(const RunOutcome& outcome) {
  if (const auto* error = std::get_if<StartError>(&outcome)) {
    ADD_FAILURE() << "did not start: " << error->description;
    return {};
  }
  return std::get<ToolRun>(outcome);
}

// Runs `request` with its beginning and end announced, as the driver does.
RunOutcome announced_run(const ProcessRequest& request) {
  announce_run_begins(request);
  const auto start = std::chrono::steady_clock::now();
  RunOutcome outcome = run_process(request);
  announce_run_ended(RunEnded{request, outcome, std::chrono::steady_clock::now() - start});
  return outcome;
}

// A case under way with its record listening, as the suite's entry has it.
struct InCase {
  CaseRecord record;
  const Listening listening{&record};
  const CaseScope scope{"CaseEndTest", "a_case"};
};

using test_support::value_after;

TEST(CaseEndTest, DetachedProcessLivesUntilTheCaseEndsThenIsNamedAndKilled) {
  const std::string said = keep_descendants_in_reach();
  if (!process_table_available()) {
    // Nothing a tool leaves can be found here: the suite says so at its
    // start, once, rather than claim a clean end.
    EXPECT_EQ(said,
              "note: this system cannot hand the suite the processes a tool leaves behind; "
              "they are not ended at the end of a case\n");
    return;
  }
  EXPECT_EQ(said, "");
  pid_t daemon = -1;
  CaseRecord::Ending ending;
  {
    InCase in_case;
    const ToolRun run = started(announced_run(command({"daemon", "60000"})));
    daemon = static_cast<pid_t>(value_after(run.stdout_bytes, "daemon-pid:"));
    ASSERT_GT(daemon, 0) << run.stdout_bytes;
    // Like an agent from `live start`, it must outlive its run and the
    // case's later runs.
    EXPECT_TRUE(alive(daemon));
    // It left its parent's session and its parent is gone, and still the
    // run that started it names it; the run after it, which did not, does
    // not.
    ASSERT_EQ(run.left_running.size(), 1u);
    EXPECT_EQ(run.left_running[0].pid, std::uint64_t(daemon));
    EXPECT_EQ(run.left_running[0].command_line, kProbe.string() + " daemon 60000");
    EXPECT_TRUE(started(announced_run(command({"exit", "0"}))).left_running.empty());
    EXPECT_TRUE(alive(daemon));
    ending = in_case.record.finish(true);
  }
  EXPECT_TRUE(contains(ending.notes, "killed: pid " + std::to_string(daemon) + ": " +
                                         kProbe.string() + " daemon 60000\n"))
      << ending.notes;
  EXPECT_FALSE(alive(daemon)) << "pid " << daemon << " still running";
  // The failing case's runs name it under the run that left it.
  const std::size_t run_1 = ending.notes.find("# run 1: ");
  const std::size_t run_2 = ending.notes.find("# run 2: ");
  const std::size_t named = ending.notes.find("    left running: pid " + std::to_string(daemon) +
                                              ": " + kProbe.string() + " daemon 60000\n");
  ASSERT_NE(named, std::string::npos) << ending.notes;
  EXPECT_TRUE(run_1 < named && named < run_2) << ending.notes;
}

// What a run leaves is told from what other runs of the case, still under
// way, start meanwhile: a listener in the background while the case runs
// the tool again.
TEST(CaseEndTest, ARunDoesNotNameWhatARunStillUnderWayStarted) {
  if (!process_table_available() || !keep_descendants_in_reach().empty()) {
    GTEST_SKIP() << "no process table here";
  }
  InCase in_case;
  // The background run starts a daemon while the other run is under way,
  // then lives on for a while.
  std::optional<RunOutcome> background;
  std::thread listener([&] {
    background = run_process(command({"sleep", "300", "daemon", "60000", "sleep", "1200"}));
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const ToolRun quick = started(run_process(command({"sleep", "600"})));
  listener.join();
  EXPECT_TRUE(quick.left_running.empty()) << quick.left_running.front().command_line;
  const ToolRun slow = started(*background);
  ASSERT_EQ(slow.left_running.size(), 1u);
  EXPECT_EQ(slow.left_running[0].command_line,
            kProbe.string() + " sleep 300 daemon 60000 sleep 1200");
  (void)in_case.record.finish(false);
}

TEST(CaseEndTest, FailingCaseGivesALinePerRunThatRepeatsIt) {
  const std::string tricky = "it's $HOME \"q\" `x` \\ *";
  // A tool in a folder whose name holds '=' (a user's build folder may):
  // env(1) would take its path for an assignment.
  const TempDir bin = TempDir::create();
  const std::filesystem::path tool = bin.path() / "a=b" / "kelo";
  std::filesystem::create_directory(tool.parent_path());
  std::error_code copy_error;
  copy_program_file(kProbe, tool, copy_error);
  ASSERT_FALSE(copy_error) << copy_error.message();
  ToolRun first;
  CaseRecord::Ending ending;
  {
    InCase in_case;
    ProcessRequest request = command({"env", "KELO_REPRO", "exit", "3"}, tool);
    request.env_overrides = {{"KELO_REPRO", "replaced"}, {"KELO_REPRO", tricky}};
    first = started(announced_run(request));
    (void)announced_run(command({"list"}, "/nonexistent/kelo"));
    ending = in_case.record.finish(true);
  }
  ASSERT_EQ(first.exit_code, 3);
  const std::size_t marker = ending.notes.find("  # run 1: exit 3 after ");
  ASSERT_NE(marker, std::string::npos) << ending.notes;
  const std::size_t line_start = ending.notes.rfind('\n', marker) + 1;
  const std::string line =
      ending.notes.substr(line_start, ending.notes.find('\n', marker) - line_start);
  EXPECT_TRUE(contains(ending.notes, "# run 2: did not start: ")) << ending.notes;
  // Each run's streams follow its line, so a failure message that names no
  // stream still shows what the tool printed.
  EXPECT_TRUE(contains(ending.notes, line + "\n    stderr: empty\n    stdout, " +
                                         std::to_string(first.stdout_bytes.size()) +
                                         " bytes:\n    | KELO_REPRO=it's $HOME"))
      << ending.notes;

  // Pasted into a shell, the line does what the run did.
  const ToolRun again = started(run_process(command({"-c", line}, "/bin/sh")));
  EXPECT_EQ(again.exit_code, 3) << line;
  EXPECT_EQ(again.stdout_bytes, first.stdout_bytes) << line;
  EXPECT_EQ(first.stdout_bytes, "KELO_REPRO=" + tricky + "\n");

  // A passing case says nothing about its runs.
  InCase passing;
  (void)announced_run(command({"exit", "0"}));
  EXPECT_EQ(passing.record.finish(false).notes, "");
}

// An argument or value with control characters in it (a temporary folder's
// name can have them) is written $'...' with the bytes escaped: the line
// drives no terminal, and pasted into a shell that knows the form it still
// repeats the run exactly.
TEST(CaseEndTest, AReproLineEscapesControlCharactersAndStillRepeatsTheRun) {
  const std::string odd =
      "a\x1b]0;t\x07\nb\r'c\\ \xC2\x9B"
      "d";
  ToolRun first;
  CaseRecord::Ending ending;
  {
    InCase in_case;
    ProcessRequest request = command({"env", "KELO_ODD", "arg", odd, "exit", "1"});
    request.env_overrides = {{"KELO_ODD", odd}};
    first = started(announced_run(request));
    ending = in_case.record.finish(true);
  }
  const std::size_t marker = ending.notes.find("  # run 1: exit 1 after ");
  ASSERT_NE(marker, std::string::npos) << ending.notes;
  const std::size_t line_start = ending.notes.rfind('\n', marker) + 1;
  const std::string line =
      ending.notes.substr(line_start, ending.notes.find('\n', marker) - line_start);
  const std::string escaped = R"($'a\x1b]0;t\x07\x0ab\x0d\'c\\ \xc2\x9bd')";
  EXPECT_TRUE(contains(line, "KELO_ODD=" + escaped + " ")) << line;
  EXPECT_TRUE(contains(line, " arg " + escaped + " exit 1 </dev/null")) << line;
  EXPECT_EQ(printable_line(line), line);
  const ToolRun again = started(run_process(command({"-c", line}, "/bin/bash")));
  EXPECT_EQ(again.exit_code, 1) << line;
  EXPECT_EQ(again.stdout_bytes, first.stdout_bytes) << line;
  EXPECT_EQ(first.stdout_bytes, "KELO_ODD=" + odd + "\narg:" + odd + "\n");
}

// A process's line says whether it was ended, and its command line (which
// the tool chose) can neither start a line of its own nor drive a terminal.
TEST(CaseEndTest, LeftoverLinesSayWhatCouldNotBeEndedAndEscapeCommandLines) {
  const std::vector<LeftoverProcess> left{{7, "x\n[  FAILED  ] forged\x1b[2J", ""},
                                          {8, "sleep 300", "not ended within 10 s"}};
  EXPECT_EQ(leftover_lines(left, "still running at the end of the case"),
            "still running at the end of the case, killed: pid 7: x\\n[  FAILED  ] "
            "forged\\x1b[2J\n"
            "still running at the end of the case, could not end: pid 8: sleep 300 (not ended "
            "within 10 s)\n");
}

TEST(CaseEndTest, SandboxesGoAtTheEndOfTheCaseAndAFailedRemovalIsReported) {
  std::filesystem::path dropped;
  std::filesystem::path already_gone;
  InCase in_case;
  {
    const TempDir dir = TempDir::create();
    dropped = dir.path();
    const TempDir gone = TempDir::create();
    already_gone = gone.path();
    std::filesystem::remove(already_gone);  // the tool removed its sandbox
  }
  // Dropped, but kept until the case ends.
  EXPECT_TRUE(std::filesystem::exists(dropped));
  // procfs refuses every unlink, root's too; nothing is removed there.
  announce_sandbox_made("/proc/self/status");
  (void)announced_run(command({"err", "5", "exit", "0"}));
  const CaseRecord::Ending ending = in_case.record.finish(false);
  EXPECT_FALSE(std::filesystem::exists(dropped));
  ASSERT_EQ(ending.removal_errors.size(), 1u) << ending.notes;
  EXPECT_TRUE(ending.removal_errors[0].starts_with("/proc/self/status: "))
      << ending.removal_errors[0];
  // The case passed, but a sandbox left behind fails it: it explains itself
  // like any failing case.
  EXPECT_TRUE(contains(ending.notes, "# run 1: exit 0 after ")) << ending.notes;
  EXPECT_TRUE(contains(ending.notes, "    stderr, 5 bytes:\n")) << ending.notes;
}

// Only the case that made a sandbox waits for its end to remove it: one
// made before the case and dropped during it goes at once, and a case that
// never got to its end (skipped, or its body threw what the harness
// catches) still removes its own when it ends.
TEST(CaseEndTest, ASandboxGoesWithTheCaseThatMadeItOrAtOnce) {
  std::optional<TempDir> before(TempDir::create());
  const std::filesystem::path made_before = before->path();
  std::filesystem::path made_in_case;
  {
    InCase in_case;
    before.reset();
    EXPECT_FALSE(std::filesystem::exists(made_before));
    const TempDir dir = TempDir::create();
    made_in_case = dir.path();
  }
  EXPECT_FALSE(std::filesystem::exists(made_in_case));
}

// A temporary folder no sandbox can be made in fails the case at once,
// naming the folder and the reason.
TEST(CaseEndTest, ATemporaryFolderWithNoRoomForASandboxIsNamed) {
  const TempDir dir = TempDir::create();
  const std::filesystem::path file = dir.path() / "not-a-folder";
  { std::ofstream(file) << "x"; }
  try {
    (void)TempDir::create_in(file);
    ADD_FAILURE() << "a sandbox was made inside a file";
  } catch (const CaseFailure& failure) {
    EXPECT_EQ(std::string(failure.what()),
              "cannot create a sandbox in " + path_text(file) + ": Not a directory");
  }
}

}  // namespace
}  // namespace suite
