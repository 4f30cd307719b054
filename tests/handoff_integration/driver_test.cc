// The tool driver and its process layer, driven with driver_probe.
#include "driver.h"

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

#include "failure.h"
#include "fixtures.h"
#include "probe/probe_os.h"
#include "probe/probe_protocol.h"
#include "process/subprocess.h"
#include "text.h"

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

// The number after `key` in the probe's output, or -1.
long value_after(const std::string& text, const std::string& key) {
  const std::size_t at = text.find(key);
  if (at == std::string::npos) return -1;
  return std::strtol(text.c_str() + at + key.size(), nullptr, 10);
}

bool ends_within(std::int64_t pid, milliseconds limit) {
  const auto start = Clock::now();
  while (probe_os::process_running(pid)) {
    if (elapsed_since(start) > limit) return false;
    std::this_thread::sleep_for(milliseconds(20));
  }
  return true;
}

TEST(DriverTest, CapturesExitCodeAndBothStreamsExactly) {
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

// Every argument reaches the child as the driver was given it: spaces,
// quotes and backslashes (which Windows must quote for the child's parser)
// and characters outside any one code page (which Windows carries as UTF-16).
TEST(DriverTest, ArgumentsArriveAsGiven) {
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

TEST(DriverTest, LossyTextShowsReplacementForCapturedInvalidUtf8) {
  const ToolRun run = run_probe({"bad-utf8"});
  EXPECT_EQ(lossy_text(run.stdout_bytes), probe::kInvalidUtf8Decoded);
}

TEST(DriverTest, EnvironmentOverridesReachOnlyTheChild) {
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
    ToolCommand command = probe_command({"env", c.variable});
    for (const auto& [name, value] : c.overrides) command.env(name, value);
    const ToolRun run = require_run(command.output(), "probe did not start");
    EXPECT_EQ(run.stdout_bytes, c.expected);
  }
  EXPECT_EQ(std::getenv("KELO_PROBE_VAR"), nullptr);
  EXPECT_EQ(std::getenv("PATH"), inherited_path);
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
#else
      {"XDG_CONFIG_HOME", h / ".config"},
      {"XDG_DATA_HOME", h / ".local" / "share"},
      {"XDG_STATE_HOME", h / ".local" / "state"},
      {"XDG_CACHE_HOME", h / ".cache"},
      {"XDG_RUNTIME_DIR", h / ".run"},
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

TEST(DriverTest, FloodOnBothStreamsAtOnceCompletes) {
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

TEST(DriverTest, TimeLimitKillsTheWholeProcessGroup) {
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
TEST(DriverTest, ARunEndingAtItsDeadlineIsNotReportedAsKilled) {
  constexpr int kRunsPerThread = 60;
  std::vector<std::string> faults[4];
  std::vector<std::thread> threads;
  for (auto& found : faults) {
    threads.emplace_back([&found] {
      for (int i = 0; i < kRunsPerThread; ++i) {
        ProcessRequest request;
        request.program = kProbe;
        request.args = {"sleep", "45"};
        request.time_limit = milliseconds(50);
        const RunOutcome outcome = run_process(request);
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

TEST(DriverTest, BackgroundChildHoldingThePipesDoesNotHoldTheRun) {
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

// Here the pipes never go quiet, so only the exit checks made between reads
// notice that the child has ended.
TEST(DriverTest, BackgroundChildFloodingThePipesDoesNotHoldTheRun) {
  ProcessRequest request;
  request.program = kProbe;
  request.args = {"flooding-orphan", "10000", "exit", "3"};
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

TEST(DriverTest, StartErrorsDescribeTheCause) {
  const TempDir dir = TempDir::create();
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
    const RunOutcome outcome = ToolCommand(c.program).arg("x").output();
    ASSERT_TRUE(std::holds_alternative<StartError>(outcome));
    const std::string& description = std::get<StartError>(outcome).description;
    EXPECT_TRUE(contains(description, c.program.string())) << description;
    // A case turns it into "<its message>: <description>".
    try {
      (void)require_run(outcome, "failed to run kelo list");
      ADD_FAILURE() << "require_run accepted a start error";
    } catch (const CaseFailure& failure) {
      EXPECT_EQ(std::string(failure.what()), "failed to run kelo list: " + description);
    }
  }
}

// Text a run cannot carry unchanged is refused before anything starts, and
// the refusal names what holds it: a NUL would silently cut the argument or
// value (and on Windows the rest of the command line), and on Windows bytes
// that are not UTF-8 would arrive as U+FFFD.
TEST(DriverTest, TextARunCannotCarryUnchangedIsAStartError) {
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
    const RunOutcome outcome =
        probe_command({"arg", row.arg}).env("KELO_X", row.env_value).output();
    if (!std::holds_alternative<StartError>(outcome)) {
      ADD_FAILURE() << row.name << ": the run started";
      continue;
    }
    EXPECT_EQ(std::get<StartError>(outcome).description,
              "cannot start " + path_text(kProbe) + ": " + row.expected)
        << row.name;
  }
}

#ifdef _WIN32
// Windows starts no program from a path of MAX_PATH characters or more, long
// paths enabled or not: the start error says so, so a case whose sandbox
// lies that deep is not left to guess.
TEST(DriverTest, AProgramPathTooLongForWindowsIsNamedAsSuch) {
  const TempDir dir = TempDir::create();
  std::filesystem::path deep = dir.path();
  while (deep.native().size() < 260) deep /= std::wstring(60, L'd');
  std::error_code error;
  std::filesystem::create_directories(deep, error);
  ASSERT_FALSE(error) << error.message();
  const std::filesystem::path program = deep / "driver_probe.exe";
  copy_program_file(kProbe, program, error);
  ASSERT_FALSE(error) << error.message();
  const RunOutcome outcome = ToolCommand(program).arg("x").output();
  ASSERT_TRUE(std::holds_alternative<StartError>(outcome));
  const std::string& description = std::get<StartError>(outcome).description;
  EXPECT_TRUE(description.starts_with("cannot start " + path_text(program) + ": ")) << description;
  EXPECT_TRUE(description.ends_with(" (the path has " + std::to_string(program.native().size()) +
                                    " characters; Windows starts no program from a path of 260 "
                                    "or more)"))
      << description;
}
#endif

#ifndef _WIN32
// POSIX programs take bytes: text that is not UTF-8 is no reason to refuse.
TEST(DriverTest, BytesThatAreNotUtf8ReachAPosixProgramAsGiven) {
  const ToolRun run = run_probe({"arg", "caf\xE9 \xFF"});
  EXPECT_EQ(run.stdout_bytes, "arg:caf\xE9 \xFF\n");
}
#endif

#ifdef _WIN32
// The child is started with an explicit list of the handles it inherits, so
// a handle the test process (or another run, mid-start) has left
// inheritable does not reach it.
TEST(DriverTest, OnlyTheChildsOwnPipesAreInherited) {
  const ToolRun baseline = run_probe({"fds"});
  const probe_os::InheritablePipe stray;
  ASSERT_NE(stray.inheritable(), 0u);
  const ToolRun run = run_probe({"fds"});
  EXPECT_EQ(run.stdout_bytes, baseline.stdout_bytes)
      << "the child took handle " << stray.inheritable();
}
#endif

// The parent's ends of a live run's pipes are close-on-exec: a run started
// from another thread meanwhile neither inherits them nor waits for it.
TEST(DriverTest, ConcurrentRunsDoNotHoldEachOthersPipes) {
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
    long_outcome = probe_command({"sleep", "30000"}).timeout(kLongRun).output();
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

TEST(DriverTest, CaptureStopsStoringAtTheCapButKeepsDraining) {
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
    ProcessRequest request;
    request.program = kProbe;
    request.args = {"both", std::to_string(c.written)};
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

TEST(DriverTest, DefaultCapIs64MiBAndExactBelowIt) {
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
TEST(DriverTest, TheLastBytesSurviveACutCapture) {
  ProcessRequest request;
  request.program = kProbe;
  request.args = {"out", "100000", "arg", "END-MARKER"};
  request.capture_cap = 4096;
  const RunOutcome outcome = run_process(request);
  ASSERT_TRUE(std::holds_alternative<ToolRun>(outcome));
  const ToolRun& run = std::get<ToolRun>(outcome);
  EXPECT_TRUE(run.stdout_cut);
  EXPECT_TRUE(run.stdout_bytes.ends_with("arg:END-MARKER\n")) << shown_stream(run.stdout_bytes);
  EXPECT_TRUE(contains(run.stdout_bytes, "[capture cut: 95919 of 100015 bytes not kept]"))
      << shown_stream(run.stdout_bytes);
}

}  // namespace
}  // namespace suite
