// The platform-neutral part of the supervisor: what it makes of the
// worker's report, and how it names a Windows exit code.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <signal.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <variant>

#include "case_end/repro.h"
#include "events/case_events.h"
#include "process/subprocess.h"
#include "supervisor/heard.h"
#include "supervisor/report.h"
#include "test_support/scratch_folder.h"
#include "text/text.h"

namespace suite {
namespace {

TEST(Heard, LinesSplitAcrossReadsCountOnceComplete) {
  Heard heard;
  heard.take("C handoff_integration.fir");
  EXPECT_EQ(heard.current_case, "");
  heard.take("st\nB kelo a\nR kelo a  # run 1: exit code 0\nB ke");
  EXPECT_EQ(heard.current_case, "handoff_integration.first");
  ASSERT_EQ(heard.runs.size(), 1u);
  heard.take("lo b\n");
  ASSERT_EQ(heard.runs.size(), 2u);
  EXPECT_EQ(heard.runs[0], "kelo a  # run 1: exit code 0");
  EXPECT_EQ(heard.runs[1], "kelo b  # run 2: still running when the suite was ended");
  EXPECT_FALSE(heard.ended);
  heard.take("E exit\n");
  EXPECT_TRUE(heard.ended);
}

TEST(Heard, AnEndedRunReplacesItsBeginAndANewCaseForgetsTheRuns) {
  Heard heard;
  heard.take("C one\nB kelo x\nR kelo x  # run 1: exit code 2\nS /tmp/s1\nC two\nB kelo y\n");
  ASSERT_EQ(heard.runs.size(), 1u);
  EXPECT_EQ(heard.runs[0], "kelo y  # run 1: still running when the suite was ended");
  const std::string said = ended_account(heard, "SIGKILL");
  EXPECT_EQ(said, std::string("\nthe suite was ended by SIGKILL during two\n") + kReproHeading +
                      "  kelo y  # run 1: still running when the suite was ended\n");
  // Sandboxes outlive their case: they stay until reported removed.
  EXPECT_EQ(heard.sandboxes.count("/tmp/s1"), 1u);
}

#ifndef _WIN32
// What the worker says is the case events as its report hears them: a
// run's end carries its number in the case and how it ended, a new case
// starts counting again, a run outside a case is only begun, and a sandbox
// gone is no longer the supervisor's to remove.
TEST(SupervisorReport, TheCaseEventsReachTheSupervisorAsItNeedsThem) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  report_to(ends[1]);
  {
    SupervisorReport report;
    const Listening listening({&report});
    ProcessRequest request;
    request.program = "kelo";
    request.args = {"list"};
    ToolRun exit_3;
    exit_3.exit_code = 3;
    const RunOutcome ran = exit_3;
    announce_run_ended(RunEnded{request, ran, {}});  // outside a case: not told
    {
      const CaseScope first("Suite", "first");
      announce_run_begins(request);
      announce_run_ended(RunEnded{request, ran, {}});
    }
    const CaseScope second("Suite", "second");
    announce_sandbox_made("/tmp/kept");
    announce_sandbox_made("/tmp/made");
    announce_sandbox_gone("/tmp/kept");
    announce_run_begins(request);
    announce_run_ended(RunEnded{request, ran, {}});
    request.args = {"whoami"};
    announce_run_begins(request);
  }
  report_to(-1);
  ::close(ends[1]);
  std::string bytes(4096, '\0');
  bytes.resize(static_cast<std::size_t>(::read(ends[0], bytes.data(), bytes.size())));
  ::close(ends[0]);
  Heard heard;
  heard.take(bytes);
  EXPECT_EQ(heard.current_case, "Suite.second");
  EXPECT_EQ(heard.sandboxes, std::set<std::string>{"/tmp/made"});
  EXPECT_EQ(ended_account(heard, "SIGKILL"),
            std::string("\nthe suite was ended by SIGKILL during Suite.second\n") + kReproHeading +
                "  'kelo' list </dev/null  # run 1: exit 3 after 0.000 s\n"
                "  'kelo' whoami </dev/null  # run 2: still running when the suite was ended\n")
      << bytes;
}

// The worker's report carries a path byte for byte, whatever it holds (a
// POSIX file name may hold line breaks and quotes); the supervisor removes
// it by that path and names it without a line break.
TEST(Heard, APathWithLineBreaksAndBackslashesComesThroughExactly) {
  const test_support::ScratchFolder scratch("heard_test_odd_");
  const std::filesystem::path& base = scratch.path();
  const std::filesystem::path odd = base / "t\"mp\nx\\n\\y\r";
  std::filesystem::create_directories(odd / "deep");
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  report_to(ends[1]);
  tell_supervisor(Report::kSandbox, path_env_value(odd));
  report_to(-1);
  ::close(ends[1]);
  std::string bytes(4096, '\0');
  bytes.resize(static_cast<std::size_t>(::read(ends[0], bytes.data(), bytes.size())));
  ::close(ends[0]);
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 1) << bytes;
  Heard heard;
  heard.take(bytes);
  ASSERT_EQ(heard.sandboxes.size(), 1u);
  EXPECT_EQ(*heard.sandboxes.begin(), path_env_value(odd));
  EXPECT_EQ(remove_sandboxes(heard), "sandbox removed: " + printable_line(path_text(odd)) + "\n");
  EXPECT_FALSE(std::filesystem::exists(odd));
  // Removed once: a second time it is gone, and is not said to be removed.
  EXPECT_EQ(remove_sandboxes(heard),
            "sandbox already gone: " + printable_line(path_text(odd)) + "\n");
}
#endif

TEST(Heard, NothingHeardIsTheSuitesStart) {
  EXPECT_EQ(ended_account(Heard{}, "exit code 3"),
            "\nthe suite was ended by exit code 3 during its start\n");
}

TEST(Heard, TheSandboxesStillThereAreRemovedAndNamed) {
  const test_support::ScratchFolder scratch("heard_test_");
  const std::filesystem::path& base = scratch.path();
  std::filesystem::create_directories(base / "kept" / "deep");
  std::filesystem::create_directories(base / "removed" / "deep");
  std::ofstream(base / "kept" / "deep" / "file") << "x";
  std::ofstream(base / "removed" / "deep" / "file") << "x";
  const std::string kept = (base / "kept").string();
  const std::string removed = (base / "removed").string();
  // As the worker writes them: a backslash (a Windows path's) doubled.
  auto reported = [](std::string path) {
    for (std::size_t at = 0; (at = path.find('\\', at)) != std::string::npos; at += 2) {
      path.insert(at, 1, '\\');
    }
    return path;
  };
  Heard heard;
  heard.take("S " + reported(kept) + "\nS " + reported(removed) + "\nX " + reported(kept) + "\n");
  EXPECT_EQ(remove_sandboxes(heard), "sandbox removed: " + removed + "\n");
  EXPECT_FALSE(std::filesystem::exists(removed));
  EXPECT_TRUE(std::filesystem::exists(base / "kept" / "deep" / "file"));
}

TEST(ExitCodeText, NamesTheWayWindowsUsersReadCodes) {
  EXPECT_EQ(exit_code_text(0xC0000005), "exit code 0xC0000005 (access violation)");
  EXPECT_EQ(exit_code_text(0xC000013A), "exit code 0xC000013A (Ctrl+C)");
  EXPECT_EQ(exit_code_text(0xC0000135), "exit code 0xC0000135 (DLL not found)");
  EXPECT_EQ(exit_code_text(0xC0000142), "exit code 0xC0000142 (DLL initialization failed)");
  EXPECT_EQ(exit_code_text(0xC0000022), "exit code 0xC0000022");
  EXPECT_EQ(exit_code_text(0xFFFFFFF7), "exit code 4294967287 (-9)");
  EXPECT_EQ(exit_code_text(0x80000000), "exit code 2147483648 (-2147483648)");
  EXPECT_EQ(exit_code_text(0), "exit code 0");
  EXPECT_EQ(exit_code_text(0x7FFFFFFF), "exit code 2147483647");
}

#ifndef _WIN32
// A worker ended by a signal mid-run, as when a tool kills the process that
// runs it: the supervisor exits 128 + the signal's number, as a shell
// reports such an end, names the signal, the case and the run going on, and
// removes the sandbox the worker reported.
TEST(Supervise, AWorkerKilledMidRunIsExplainedAndCleanedUp) {
  const struct {
    int signal;
    std::string said;
  } kRows[] = {
      {SIGKILL, "SIGKILL"},
      {SIGTERM, "SIGTERM"},
      {SIGINT, "SIGINT (interrupted)"},
  };
  const test_support::ScratchFolder scratch("supervise_test_");
  const std::filesystem::path& base = scratch.path();
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.said);
    const std::filesystem::path sandbox = base / ("sandbox-" + std::to_string(row.signal));
    ProcessRequest request;
    request.program = SUPERVISED_WORKER_PATH;
    request.args = {std::to_string(row.signal), sandbox.string()};
    request.time_limit = std::chrono::seconds(30);
    const RunOutcome outcome = run_process(request);
    ASSERT_TRUE(std::holds_alternative<ToolRun>(outcome));
    const ToolRun& run = std::get<ToolRun>(outcome);
    EXPECT_EQ(run.exit_code, 128 + row.signal);
    EXPECT_EQ(run.stdout_bytes, "\nthe suite was ended by " + row.said +
                                    " during Supervised.killed_mid_run\n" + kReproHeading +
                                    "  'kelo' whoami </dev/null  # run 1: still running when the "
                                    "suite was "
                                    "ended\nsandbox removed: " +
                                    sandbox.string() + "\n");
    EXPECT_EQ(run.stderr_bytes, "");
    EXPECT_FALSE(std::filesystem::exists(sandbox));
  }
}
#endif

}  // namespace
}  // namespace suite
