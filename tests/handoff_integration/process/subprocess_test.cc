// run_process against driver_probe, on every platform: what a run captures
// and reports, the arguments and environment its child gets, the time limit,
// the grace for processes that hold the pipes after the child has ended,
// the capture cap, and start errors.
#include "process/subprocess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "probe/probe_os.h"
#include "probe/probe_protocol.h"
#include "process/probe_runs.h"
#include "process/process_table.h"

namespace suite {
namespace {

using namespace probe_runs;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

milliseconds elapsed_since(Clock::time_point start) {
  return std::chrono::duration_cast<milliseconds>(Clock::now() - start);
}

bool ends_within(std::int64_t pid, milliseconds limit) {
  const auto start = Clock::now();
  while (probe_os::process_running(pid)) {
    if (elapsed_since(start) > limit) return false;
    std::this_thread::sleep_for(milliseconds(20));
  }
  return true;
}

TEST(RunProcessTest, CapturesExitCodeAndBothStreamsExactly) {
  static const struct {
    const char* name;
    std::vector<std::string> args;
    std::optional<milliseconds> limit;
    int exit_code;
    std::string out;
    std::string err;
    bool timed_out;
  } kCases[] = {
      {"writes nothing: empty, not absent", {}, {}, 0, "", "", false},
      {"plain exit code", {"exit", "7"}, {}, 7, "", "", false},
      {"largest exit code", {"exit", "255"}, {}, 255, "", "", false},
      {"both streams, different sizes",
       {"out", "10", "err", "300"},
       {},
       0,
       probe::pattern(10, probe::kStdoutSeed),
       probe::pattern(300, probe::kStderrSeed),
       false},
      {"invalid UTF-8 kept byte for byte",
       {"bad-utf8"},
       {},
       0,
       std::string(probe::kInvalidUtf8),
       "",
       false},
      // The limit turns a child that never sees end of input into a failure.
      {"stdin is at its end at once",
       {"stdin"},
       milliseconds(10000),
       0,
       "stdin-bytes:0\n",
       "",
       false},
#ifndef _WIN32
      // Windows has no signals: a process only ever ends with an exit code.
      {"ended by SIGTERM is -15",
       {"out", "3", "signal", "15"},
       {},
       -SIGTERM,
       probe::pattern(3, probe::kStdoutSeed),
       "",
       false},
      {"ended by SIGKILL is -9", {"signal", "9"}, {}, -SIGKILL, "", "", false},
#endif
      {"time limit not reached",
       {"sleep", "50", "exit", "3"},
       milliseconds(10000),
       3,
       "",
       "",
       false},
      // The limit leaves time to start and write: a process start under
      // Wine on a busy machine can take most of a second.
      {"time limit kills and keeps what was written",
       {"out", "4", "err", "2", "sleep", "30000"},
       milliseconds(2000),
       kKilledAtTimeLimitExitCode,
       probe::pattern(4, probe::kStdoutSeed),
       probe::pattern(2, probe::kStderrSeed),
       true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto start = Clock::now();
    const ToolRun run = run_probe(c.args, c.limit);
    EXPECT_LT(elapsed_since(start), milliseconds(5000));
    EXPECT_EQ(run.exit_code, c.exit_code);
    EXPECT_EQ(run.stdout_bytes, c.out);
    EXPECT_EQ(run.stderr_bytes, c.err);
    EXPECT_EQ(run.timed_out, c.timed_out);
    EXPECT_FALSE(run.stdout_cut);
    EXPECT_FALSE(run.stderr_cut);
  }
}

// Every argument reaches the child as it was given: spaces, quotes and
// backslashes (which Windows must quote for the child's parser) and
// characters outside any one code page (which Windows carries as UTF-16).
TEST(RunProcessTest, ArgumentsArriveAsGiven) {
  static const char* const kArgs[] = {
      "plain",
      "two words",
      "",
      "quote \" inside",
      "back\\slash\\",
      "trailing backslash \\",
      "\\\"",
      "caf\xC3\xA9 \xE6\x97\xA5\xD0\xB6 \xF0\x9F\x98\x80",
  };
  for (const char* arg : kArgs) {
    SCOPED_TRACE(arg);
    const ToolRun run = run_probe({"arg", arg});
    EXPECT_EQ(run.stdout_bytes, std::string("arg:") + arg + "\n");
  }
}

TEST(RunProcessTest, EnvironmentOverridesReachOnlyTheChild) {
  const char* path = std::getenv("PATH");
  ASSERT_NE(path, nullptr) << "the test needs an inherited PATH";
  const std::string inherited_path = path;
  static const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> overrides;
    const char* variable;
    std::string expected;
  } kCases[] = {
      {"override reaches the child",
       {{"KELO_PROBE_VAR", "one"}},
       "KELO_PROBE_VAR",
       "KELO_PROBE_VAR=one\n"},
      {"later override replaces earlier, child sees one entry",
       {{"KELO_PROBE_VAR", "one"}, {"KELO_PROBE_VAR", "two"}},
       "KELO_PROBE_VAR",
       "KELO_PROBE_VAR=two\n"},
      {"no override, nothing invented", {}, "KELO_PROBE_VAR", "KELO_PROBE_VAR unset\n"},
      {"inherited variable passes unchanged",
       {{"KELO_PROBE_VAR", "x"}},
       "PATH",
       "PATH=" + inherited_path + "\n"},
      {"override replaces an inherited variable",
       {{"PATH", "/probe/bin"}},
       "PATH",
       "PATH=/probe/bin\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ProcessRequest request{probe(), {"env", c.variable}};
    request.env_overrides = c.overrides;
    const RunOutcome outcome = run_process(request);
    ASSERT_TRUE(std::holds_alternative<ToolRun>(outcome))
        << std::get<StartError>(outcome).description;
    EXPECT_EQ(std::get<ToolRun>(outcome).stdout_bytes, c.expected);
  }
  EXPECT_EQ(std::getenv("KELO_PROBE_VAR"), nullptr);
  EXPECT_EQ(std::getenv("PATH"), inherited_path);
}

TEST(RunProcessTest, FloodOnBothStreamsAtOnceCompletes) {
  constexpr std::size_t kBytes = std::size_t{8} << 20;
  const auto start = Clock::now();
  // The limit only turns a deadlock into a failure instead of a hang.
  const ToolRun run = run_probe({"both", std::to_string(kBytes)}, milliseconds(30000));
  EXPECT_LT(elapsed_since(start), milliseconds(10000));
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.exit_code, 0);
  ASSERT_EQ(run.stdout_bytes.size(), kBytes);
  ASSERT_EQ(run.stderr_bytes.size(), kBytes);
  EXPECT_TRUE(run.stdout_bytes == probe::pattern(kBytes, probe::kStdoutSeed));
  EXPECT_TRUE(run.stderr_bytes == probe::pattern(kBytes, probe::kStderrSeed));
}

TEST(RunProcessTest, TimeLimitKillsTheWholeProcessGroup) {
  const auto start = Clock::now();
  // The limit leaves the probe time to start its orphan (slow under Wine).
  const ToolRun run = run_probe({"orphan", "30000", "sleep", "30000"}, milliseconds(2000));
  EXPECT_LT(elapsed_since(start), milliseconds(4500));
  EXPECT_TRUE(run.timed_out);
  EXPECT_EQ(run.exit_code, kKilledAtTimeLimitExitCode);
  const long orphan = value_after(run.stdout_bytes, "orphan-pid:");
  ASSERT_GT(orphan, 0) << run.stdout_bytes;
  const bool ended = ends_within(orphan, milliseconds(3000));
  EXPECT_TRUE(ended) << "the background child outlived the time-limit kill";
  if (!ended) probe_os::kill_process(orphan);
}

// A child that ends just at its deadline has ended by itself: a run is
// reported as timed out only when the kill at the limit ended it. Runs that
// end near the deadline make the race likely; four at a time keep it short.
TEST(RunProcessTest, ARunEndingAtItsDeadlineIsNotReportedAsKilled) {
  constexpr int kRunsPerThread = 60;
  std::vector<std::string> faults[4];
  std::vector<std::thread> threads;
  for (auto& found : faults) {
    threads.emplace_back([&found] {
      for (int i = 0; i < kRunsPerThread; ++i) {
        const RunOutcome outcome = run(probe(), {"sleep", "45"}, milliseconds(50));
        const auto* run = std::get_if<ToolRun>(&outcome);
        if (run == nullptr) {
          found.push_back("did not start");
        } else if (run->timed_out != (run->exit_code == kKilledAtTimeLimitExitCode)) {
          found.push_back("timed_out " + std::to_string(run->timed_out) + " with exit " +
                          std::to_string(run->exit_code));
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();
  for (const auto& found : faults) {
    for (const std::string& fault : found) ADD_FAILURE() << fault;
  }
}

// The pipes go quiet while the orphan holds them: the child's end is seen
// by the exit check (its pid descriptor, or the check made when poll times
// out where there is none), not by the end of the streams.
TEST(RunProcessTest, BackgroundChildHoldingThePipesDoesNotHoldTheRun) {
  const auto start = Clock::now();
  const ToolRun run = run_probe({"out", "5", "orphan", "10000", "exit", "3"});
  const milliseconds elapsed = elapsed_since(start);
  // Without the grace period the run would last the orphan's 10 s. The
  // bound is a number, not the constant: a grace of seconds must fail here.
  EXPECT_LT(elapsed, milliseconds(3500));
  EXPECT_EQ(run.exit_code, 3);
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.stdout_bytes.substr(0, 5), probe::pattern(5, probe::kStdoutSeed));
  const long orphan = value_after(run.stdout_bytes, "orphan-pid:");
  ASSERT_GT(orphan, 0) << run.stdout_bytes;
  // Still running (it sleeps 10 s), so the pid is still the orphan's.
  if (probe_os::process_running(orphan)) probe_os::kill_process(orphan);
}

// What a run left running when it ended is named with it: in the run's job
// on Windows; below the suite, which is a subreaper as the suite's entry
// makes it, on Linux; where there is no process table, only as a member of
// the run's process group, which the orphan stayed in.
TEST(RunProcessTest, ARunNamesTheProcessItLeftRunning) {
#ifndef _WIN32
  const bool table = become_subreaper() && process_table_available();
#endif
  const ToolRun run = run_probe({"orphan", "10000", "exit", "0"});
  const long orphan = value_after(run.stdout_bytes, "orphan-pid:");
  ASSERT_GT(orphan, 0) << run.stdout_bytes;
  ASSERT_EQ(run.left_running.size(), 1u);
#ifndef _WIN32
  if (!table) {
    EXPECT_EQ(run.left_running[0].pid, 0u);
    EXPECT_EQ(run.left_running[0].command_line,
              "[a process of the run's process group; this system does not say which]");
  } else {
    EXPECT_EQ(run.left_running[0].pid, std::uint64_t(orphan));
    EXPECT_EQ(run.left_running[0].command_line, probe().string() + " orphan 10000 exit 0");
  }
#else
  EXPECT_EQ(run.left_running[0].pid, std::uint64_t(orphan));
  EXPECT_TRUE(run.left_running[0].command_line.ends_with("driver_probe.exe"))
      << run.left_running[0].command_line;
#endif
  if (probe_os::process_running(orphan)) probe_os::kill_process(orphan);
  // A run that leaves nothing names nothing.
  EXPECT_TRUE(run_probe({"exit", "0"}).left_running.empty());
}

// Here the pipes never go quiet: the child's end is seen through its pid
// descriptor where there is one, and otherwise only by the exit checks made
// between reads (the portable POSIX build tests that path on Linux).
TEST(RunProcessTest, BackgroundChildFloodingThePipesDoesNotHoldTheRun) {
  ProcessRequest request{probe(), {"flooding-orphan", "10000", "exit", "3"}};
  request.capture_cap = std::size_t{1} << 20;
  const auto start = Clock::now();
  const RunOutcome outcome = run_process(request);
  const milliseconds elapsed = elapsed_since(start);
  ASSERT_TRUE(std::holds_alternative<ToolRun>(outcome));
  const ToolRun& run = std::get<ToolRun>(outcome);
  const long orphan = value_after(run.stderr_bytes, "orphan-pid:");
  if (orphan > 0 && probe_os::process_running(orphan)) probe_os::kill_process(orphan);
  // Without those checks the run would last the orphan's 10 s.
  EXPECT_LT(elapsed, kDrainGraceAfterExit + milliseconds(3000));
  EXPECT_EQ(run.exit_code, 3);
  EXPECT_FALSE(run.timed_out);
  EXPECT_GT(orphan, 0) << run.stderr_bytes;
  EXPECT_TRUE(run.stdout_cut) << "the orphan's flood was not read";
}

TEST(RunProcessTest, StartErrorsNameTheProgram) {
  const ScratchFolder dir("process_test.");
  ASSERT_FALSE(dir.path().empty()) << "cannot make a temporary folder";
  const std::filesystem::path not_executable = dir.path() / "plain-file";
  // Not a program on Windows either: not a PE image.
  { std::ofstream(not_executable, std::ios::binary) << "#!/bin/sh\nexit 0\n"; }
  std::filesystem::permissions(
      not_executable, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                          std::filesystem::perms::group_read | std::filesystem::perms::others_read);
  static const struct {
    const char* name;
    std::filesystem::path program;
  } kCases[] = {
      {"missing program", dir.path() / "no-such-program"},
      {"file without execute permission", not_executable},
      {"directory", dir.path()},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const RunOutcome outcome = run(c.program, {"x"});
    ASSERT_TRUE(std::holds_alternative<StartError>(outcome));
    const std::string& description = std::get<StartError>(outcome).description;
    EXPECT_TRUE(description.starts_with("cannot start " + utf8_text(c.program) + ": "))
        << description;
  }
}

// Text a run cannot carry unchanged is refused before anything starts, and
// the refusal names what holds it: a NUL would silently cut the argument or
// value (and on Windows the rest of the command line), and on Windows bytes
// that are not UTF-8 would arrive as U+FFFD.
TEST(RunProcessTest, TextARunCannotCarryUnchangedIsAStartError) {
  using namespace std::string_literals;
  static const struct {
    const char* name;
    std::string arg;
    std::string env_value;
    const char* expected;
  } kRows[] = {
      {"NUL in an argument", "a\0b"s, "1",
       "argument 2 holds a NUL byte at offset 1; nothing after it could reach the program"},
      {"NUL in an environment value", "x",
       "1\0"
       "2"s,
       "environment variable KELO_X holds a NUL byte at offset 1; nothing after it could reach "
       "the program"},
#ifdef _WIN32
      {"argument not UTF-8", "caf\xE9", "1",
       "argument 2 is not valid UTF-8; it would reach the program changed"},
      {"a lone surrogate's bytes in a value", "x", "\xED\xA0\x80",
       "environment variable KELO_X is not valid UTF-8; it would reach the program changed"},
#endif
  };
  for (const auto& row : kRows) {
    ProcessRequest request{probe(), {"arg", row.arg}};
    request.env_overrides = {{"KELO_X", row.env_value}};
    const RunOutcome outcome = run_process(request);
    if (!std::holds_alternative<StartError>(outcome)) {
      ADD_FAILURE() << row.name << ": the run started";
      continue;
    }
    EXPECT_EQ(std::get<StartError>(outcome).description,
              "cannot start " + utf8_text(probe()) + ": " + row.expected)
        << row.name;
  }
}

// The parent's ends of a live run's pipes are close-on-exec: a run started
// from another thread meanwhile neither inherits them nor waits for it.
TEST(RunProcessTest, ConcurrentRunsDoNotHoldEachOthersPipes) {
  const ToolRun baseline = run_probe({"fds"});
  ASSERT_EQ(baseline.exit_code, 0);

  // The long run ends at its time limit, so the test does not wait for its
  // sleep; the short run must be long done by then. Under Wine one `fds`
  // run by itself, with no other run alive, was seen to take 2.5 s on a
  // loaded machine (process start is slow there), so there the long run is
  // given room enough that only a short run held by the long one comes near
  // its end.
#ifdef _WIN32
  constexpr milliseconds kLongRun{10000};
#else
  constexpr milliseconds kLongRun{2500};
#endif
  RunOutcome long_outcome;
  std::thread long_run([&long_outcome, kLongRun] {
    long_outcome = run(probe(), {"sleep", "30000"}, kLongRun);
  });
  std::this_thread::sleep_for(milliseconds(300));  // let the long run start
  const auto start = Clock::now();
  const ToolRun short_run = run_probe({"fds"});
  const milliseconds short_elapsed = elapsed_since(start);
  long_run.join();

  EXPECT_EQ(short_run.stdout_bytes, baseline.stdout_bytes)
      << "the short run's child inherited descriptors of the long run";
  EXPECT_LT(short_elapsed, kLongRun - milliseconds(700)) << "the short run waited for the long one";
  ASSERT_TRUE(std::holds_alternative<ToolRun>(long_outcome));
  EXPECT_TRUE(std::get<ToolRun>(long_outcome).timed_out);
}

TEST(RunProcessTest, CaptureStopsStoringAtTheCapButKeepsDraining) {
  static const struct {
    const char* name;
    std::size_t written;
    std::size_t cap;
    bool cut;
  } kCases[] = {
      {"below the cap", 999, 1000, false},
      {"exactly the cap", 1000, 1000, false},
      {"one byte over", 1001, 1000, true},
      {"far over: the child still finishes", 3 << 20, 1000, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ProcessRequest request{probe(), {"both", std::to_string(c.written)}};
    request.time_limit = milliseconds(20000);
    request.capture_cap = c.cap;
    const RunOutcome outcome = run_process(request);
    ASSERT_TRUE(std::holds_alternative<ToolRun>(outcome));
    const ToolRun& run = std::get<ToolRun>(outcome);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_FALSE(run.timed_out);
    for (const auto& [bytes, seed] : {std::pair{&run.stdout_bytes, probe::kStdoutSeed},
                                      std::pair{&run.stderr_bytes, probe::kStderrSeed}}) {
      const std::string written = probe::pattern(c.written, seed);
      const std::string expected = c.cut ? written.substr(0, c.cap / 2) + "\n[capture cut: " +
                                               std::to_string(c.written - c.cap) + " of " +
                                               std::to_string(c.written) + " bytes not kept]\n" +
                                               written.substr(c.written - (c.cap - c.cap / 2))
                                         : written;
      EXPECT_TRUE(*bytes == expected) << "kept " << bytes->size() << " bytes";
    }
    EXPECT_EQ(run.stdout_cut, c.cut);
    EXPECT_EQ(run.stderr_cut, c.cut);
  }
}

TEST(RunProcessTest, DefaultCapIs64MiBAndExactBelowIt) {
  EXPECT_EQ(kCaptureCap, std::size_t{64} << 20);
  const ToolRun run = run_probe({"out", std::to_string(kCaptureCap + 4096)}, milliseconds(30000));
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_TRUE(run.stdout_cut);
  EXPECT_FALSE(run.stderr_cut);
  // The first and the last 32 MiB around the note that says what was cut.
  const std::string note = "\n[capture cut: 4096 of 67112960 bytes not kept]\n";
  const std::size_t half = kCaptureCap / 2;
  ASSERT_EQ(run.stdout_bytes.size(), kCaptureCap + note.size());
  const std::string written = probe::pattern(kCaptureCap + 4096, probe::kStdoutSeed);
  const std::string& out = run.stdout_bytes;
  EXPECT_EQ(out.compare(0, half, written, 0, half), 0) << "the head is not the first bytes";
  EXPECT_EQ(out.substr(half, note.size()), note);
  EXPECT_EQ(out.compare(half + note.size(), std::string::npos, written, written.size() - half), 0)
      << "the tail is not the last bytes";
}

// What a tool writes last survives a flood before it, so a marker at the
// end of a long output is still found.
TEST(RunProcessTest, TheLastBytesSurviveACutCapture) {
  ProcessRequest request{probe(), {"out", "100000", "arg", "END-MARKER"}};
  request.capture_cap = 4096;
  const RunOutcome outcome = run_process(request);
  ASSERT_TRUE(std::holds_alternative<ToolRun>(outcome));
  const ToolRun& run = std::get<ToolRun>(outcome);
  EXPECT_TRUE(run.stdout_cut);
  EXPECT_TRUE(run.stdout_bytes.ends_with("arg:END-MARKER\n"));
  EXPECT_NE(run.stdout_bytes.find("[capture cut: 95919 of 100015 bytes not kept]"),
            std::string::npos);
}

}  // namespace
}  // namespace suite
