// The words of a run that met the ceiling, from runs and process states made
// up to show each way a tool hangs.
#include "ceiling_report.h"

#include <gtest/gtest.h>

#include <string>

#include "text/text.h"

namespace suite {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

ProcessState state(char scheduler, std::string channel, std::string call,
                   std::optional<int> descriptor = std::nullopt, std::string target = "",
                   std::optional<milliseconds> cpu = milliseconds(0)) {
  ProcessState s;
  s.pid = 5;
  s.scheduler_state = scheduler;
  s.wait_channel = std::move(channel);
  s.system_call = std::move(call);
  s.descriptor = descriptor;
  s.descriptor_target = std::move(target);
  s.cpu_time = cpu;
  return s;
}

ProcessState with_wait(ProcessState s, milliseconds waited) {
  s.cpu_wait = waited;
  return s;
}

// Each way of hanging in words first, then what the system said; the
// words come from the state, the call or the wait channel, whichever the
// system gave, and CPU time tells spinning from waiting where nothing else
// does (Windows).
TEST(CeilingReportTest, SaysHowAProcessHung) {
  static const auto kTwoSeconds = seconds(2);
  const struct {
    ProcessState state;
    const char* words;
  } kCases[] = {
      {state('S', "anon_pipe_read", "read", 0, "pipe:[4242]"),
       "blocked reading standard input (pid 5, state S (sleeping), wait channel anon_pipe_read, "
       "in system call read on descriptor 0 (pipe:[4242])); CPU time 0.00 s of 2.00 s"},
      // Only the wait channel: an older kernel's name for a pipe read.
      {state('S', "pipe_wait", ""),
       "blocked reading (pid 5, state S (sleeping), wait channel "
       "pipe_wait); CPU time 0.00 s of 2.00 s"},
      {state('S', "do_wait", "wait4"),
       "waiting for a child process (pid 5, state S (sleeping), "
       "wait channel do_wait, in system call wait4); CPU time "
       "0.00 s of 2.00 s"},
      {state('S', "hrtimer_nanosleep", "clock_nanosleep"),
       "sleeping (pid 5, state S (sleeping), wait channel hrtimer_nanosleep, in system call "
       "clock_nanosleep); CPU time 0.00 s of 2.00 s"},
      {state('S', "", "pause"),
       "waiting for a signal (pid 5, state S (sleeping), in system call pause); CPU time 0.00 s "
       "of 2.00 s"},
      {state('S', "", "ppoll"),
       "waiting in ppoll for input (pid 5, state S (sleeping), in system "
       "call ppoll); CPU time 0.00 s of 2.00 s"},
      {state('R', "", "", std::nullopt, "", milliseconds(1900)),
       "spinning (pid 5, state R (running)); CPU time 1.90 s of 2.00 s"},
      {state('R', "", "", std::nullopt, "", milliseconds(20)),
       "running (pid 5, state R (running)); CPU time 0.02 s of 2.00 s"},
      // A spinner on a loaded machine: little CPU time, the rest of the run
      // waiting for a CPU.
      {with_wait(state('R', "", "", std::nullopt, "", milliseconds(300)), milliseconds(1650)),
       "spinning (pid 5, state R (running)); CPU time 0.30 s of 2.00 s, and 1.65 s waiting for "
       "a CPU"},
      // A short wait is not worth a word.
      {with_wait(state('R', "", "", std::nullopt, "", milliseconds(20)), milliseconds(100)),
       "running (pid 5, state R (running)); CPU time 0.02 s of 2.00 s"},
      {state('T', "do_signal_stop", ""),
       "stopped (pid 5, state T (stopped), wait channel "
       "do_signal_stop); CPU time 0.00 s of 2.00 s"},
      // Windows: no state, only the CPU time.
      {state(0, "", "", std::nullopt, "", milliseconds(1800)),
       "spinning (pid 5); CPU time 1.80 s of 2.00 s"},
      {state(0, "", "", std::nullopt, "", milliseconds(0)),
       "waiting (pid 5); CPU time 0.00 s of "
       "2.00 s"},
      {state(0, "", "", std::nullopt, "", std::nullopt), "in an unknown state (pid 5)"},
      // What the system names, a file the tool chose included, is escaped.
      {state('S', "", "read", 7, "/tmp/x\n\x1b[2J"),
       "blocked reading descriptor 7 (pid 5, state S (sleeping), in system call read on "
       "descriptor 7 (/tmp/x\\n\\x1b[2J)); CPU time 0.00 s of 2.00 s"},
  };
  for (const auto& expected : kCases) {
    SCOPED_TRACE(expected.words);
    EXPECT_EQ(process_state_words(expected.state, kTwoSeconds), expected.words);
  }
}

// The whole diagnosis of a tool that forwarded to itself until it was
// ended: its command line, its last lines, that it was still writing, the
// line it repeated with its count, its state and what it started.
TEST(CeilingReportTest, NamesTheRunItsOutputAndItsProcesses) {
  ProcessRequest request;
  request.args = {"poll", "a b", "--pulse-interval", "2", "\x1b[2J"};
  ToolRun run;
  run.timed_out = true;
  for (int i = 0; i < 12; ++i) run.stderr_bytes += "HANDOFF: trampoline -> /opt/kelo\n";
  run.stderr_bytes += std::string(400, 'x') + "\r\n" + "half a line";
  AtTimeLimit& at_limit = run.at_limit.emplace();
  at_limit.window = milliseconds(1000);
  at_limit.stderr_recent = 2048;
  at_limit.processes.readable = true;
  at_limit.processes.tool = state('R', "", "", std::nullopt, "", milliseconds(1500));
  ProcessState child = state('S', "do_wait", "wait4");
  child.pid = 6;
  child.command_line = "/opt/kelo list\x1b]0;t\x07";
  at_limit.processes.started.push_back(child);

  const std::string text =
      ceiling_diagnosis(CeilingRun{request, milliseconds(2000), run, milliseconds(3000)});
  EXPECT_EQ(text,
            "asked of kelo: poll 'a b' --pulse-interval 2 $'\\x1b[2J'; it should have ended "
            "within about 2.00 s; ended by the suite after 3.00 s\n"
            "stdout: empty\n"
            "last 5 of 14 lines of stderr (" +
                std::to_string(run.stderr_bytes.size()) +
                " bytes):\n"
                "  | HANDOFF: trampoline -> /opt/kelo\n"
                "  | HANDOFF: trampoline -> /opt/kelo\n"
                "  | HANDOFF: trampoline -> /opt/kelo\n"
                "  | " +
                std::string(300, 'x') +
                " [... 101 more bytes]\n"
                "  | half a line\n"
                "output still growing when it was ended: 0 bytes on stdout and 2048 bytes on "
                "stderr in its last 1.00 s\n"
                "repeated line on stderr, 12 of 14 lines: | HANDOFF: trampoline -> /opt/kelo\n"
                "kelo when it was ended: spinning (pid 5, state R (running)); CPU time 1.50 s of "
                "3.00 s\n"
                "processes it started, still there (1):\n"
                "  waiting for a child process (pid 6, state S (sleeping), wait channel do_wait, "
                "in system call wait4); CPU time 0.00 s of 3.00 s: /opt/kelo list\\x1b]0;t\\x07\n");
}

// A run without an expectation says only its command line; one that wrote
// nothing lately, repeated nothing often enough and ran where no state can
// be read says each of those.
TEST(CeilingReportTest, SaysWhatItCannotTell) {
  ProcessRequest request;
  request.args = {"list"};
  ToolRun run;
  run.timed_out = true;
  run.stdout_bytes = "one\ntwo\n";
  for (std::size_t i = 0; i + 1 < kRepeatedLineCount; ++i) run.stderr_bytes += "again\n";
  AtTimeLimit& at_limit = run.at_limit.emplace();
  at_limit.window = milliseconds(1000);
  const std::string text =
      ceiling_diagnosis(CeilingRun{request, std::nullopt, run, milliseconds(5000)});
  EXPECT_EQ(text,
            "asked of kelo: list; ended by the suite after 5.00 s\n"
            "last 2 of 2 lines of stdout (8 bytes):\n"
            "  | one\n"
            "  | two\n"
            "last 5 of 9 lines of stderr (54 bytes):\n"
            "  | again\n  | again\n  | again\n  | again\n  | again\n"
            "output not growing: nothing written in its last 1.00 s\n"
            "kelo when it was ended: its state cannot be read on this system\n");
}

}  // namespace
}  // namespace suite
