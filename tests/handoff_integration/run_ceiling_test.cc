// The ceiling on a run that sets no time limit of its own, brought down to
// 1 s for these tests.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <variant>
#include <vector>

#include "driver.h"
#include "options/suite_options.h"
#include "text/failure.h"
#include "text/text.h"

namespace suite {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

const std::filesystem::path kCeilingProbe = path_from_utf8(DRIVER_PROBE_PATH);

// A tool that does not exit for far longer than the ceiling: the probe
// sleeping 30 s. Without the ceiling the run would wait for it and the test
// would say so, well within CTest's limit.
constexpr const char* kLongAfterTheCeiling = "30000";

class RunCeilingTest : public testing::Test {
 protected:
  static SuiteOptions one_second() {
    SuiteOptions options;
    options.run_ceiling = std::chrono::seconds(1);
    return options;
  }
  const ScopedSuiteOptions options_{one_second()};
};

// Without a limit of its own the run is killed at the ceiling, and the case
// fails saying so, instead of waiting for a tool that never exits.
TEST_F(RunCeilingTest, ARunWithoutALimitOfItsOwnIsEndedAtTheCeiling) {
  const auto start = Clock::now();
  std::string failure;
  try {
    (void)ToolCommand(kCeilingProbe).arg("sleep").arg(kLongAfterTheCeiling).output();
  } catch (const CaseFailure& e) {
    failure = e.what();
  }
  const auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
  // The headline as it always was, on a line of its own above the rest.
  EXPECT_EQ(failure.substr(0, failure.find('\n')), "kelo did not exit within 1 s");
  EXPECT_GE(took, milliseconds(1000));
  EXPECT_LT(took, milliseconds(10000));
}

// A run's own limit stands in for the ceiling, longer or shorter: a run that
// takes longer than the ceiling but ends within its own limit passes.
TEST_F(RunCeilingTest, ARunsOwnLimitReplacesTheCeiling) {
  const RunOutcome outcome = ToolCommand(kCeilingProbe)
                                 .arg("sleep")
                                 .arg("1500")
                                 .arg("exit")
                                 .arg("0")
                                 .timeout(milliseconds(20000))
                                 .output();
  ASSERT_TRUE(std::holds_alternative<ToolRun>(outcome));
  const ToolRun& run = std::get<ToolRun>(outcome);
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.exit_code, 0);
}

// Below the headline, kept as it was, the run at the ceiling says what it
// was asked and what it was doing, from the system's own view of the
// probe: sleeping, with the child it left.
TEST_F(RunCeilingTest, ARunAtTheCeilingSaysWhatItWasAskedAndWhatItWasDoing) {
  ToolCommand command(kCeilingProbe);
  for (int i = 0; i < 12; ++i) command.arg("arg").arg("same");
  command.arg("arg").arg("last\x1b[2J").arg("orphan").arg("30000");
  command.arg("sleep").arg(kLongAfterTheCeiling).expect_duration(milliseconds(2000));
  std::string failure;
  try {
    (void)command.output();
  } catch (const CaseFailure& e) {
    failure = e.what();
  }
  const std::string asked =
      "kelo did not exit within 1 s\nasked of kelo: arg same arg same arg same arg same arg same "
      "arg same arg same arg same arg same arg same arg same arg same arg $'last\\x1b[2J' orphan "
      "30000 sleep 30000; it should have ended within about 2.00 s; ended by the suite after ";
  EXPECT_EQ(failure.substr(0, asked.size()), asked);
  std::vector<std::string> lines = {
      "\nlast 5 of 14 lines of stdout (",
      "\n  | arg:same\n  | arg:last\\x1b[2J\n  | orphan-pid:",
      "\nstderr: empty\n",
      "\noutput not growing: nothing written in its last 0.50 s\n",
      "\nrepeated line on stdout, 12 of 14 lines: | arg:same\n",
  };
#if defined(_WIN32)
  // Beside the probe's child, the job holds the console host the system
  // starts for it.
  lines.insert(lines.end(), {"\nkelo when it was ended: waiting (pid ",
                             "\nprocesses it started, still there (", "\\driver_probe.exe\n"});
#elif defined(__linux__) && !defined(KELO_PORTABLE_POSIX)
  lines.insert(lines.end(), {"\nkelo when it was ended: sleeping (pid ", ", state S (sleeping), ",
                             ", in system call clock_nanosleep); CPU time 0.",
                             "\nprocesses it started, still there (1):\n  sleeping (pid ",
                             "driver_probe arg same arg same"});
#else
  lines.push_back("\nkelo when it was ended: its state cannot be read on this system\n");
#endif
  for (const std::string& line : lines) {
    EXPECT_NE(failure.find(line), std::string::npos) << "no '" << printable(line) << "' in\n"
                                                     << failure;
  }
}

// A tool still writing when it was ended says so, with the bytes of the
// second half of its run (the window of a limit of 1 s).
TEST_F(RunCeilingTest, ARunStillWritingAtTheCeilingSaysItWasGrowing) {
  ToolCommand command(kCeilingProbe);
  for (int i = 0; i < 100; ++i) command.arg("arg").arg("tick").arg("sleep").arg("50");
  std::string failure;
  try {
    (void)command.output();
  } catch (const CaseFailure& e) {
    failure = e.what();
  }
  EXPECT_NE(failure.find("\noutput still growing when it was ended: "), std::string::npos)
      << failure;
  EXPECT_NE(failure.find(" bytes on stdout and 0 bytes on stderr in its last 0.50 s\n"),
            std::string::npos)
      << failure;
}

}  // namespace
}  // namespace suite
