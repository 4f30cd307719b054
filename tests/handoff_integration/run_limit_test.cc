// The ceiling on a run that sets no time limit of its own. This program runs
// with KELO_SUITE_RUN_LIMIT=1 (set by CTest): the variable is read once per
// process, so a ceiling of 1 s holds for every test here.
#include "run_limit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <variant>

#include "driver.h"
#include "failure.h"
#include "text.h"

namespace suite {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

const std::filesystem::path kProbe = path_from_utf8(DRIVER_PROBE_PATH);

// A tool that does not exit for far longer than the ceiling: the probe
// sleeping 30 s. Without the ceiling the run would wait for it and the test
// would say so, well within CTest's limit.
constexpr const char* kLongAfterTheCeiling = "30000";

// Without a limit of its own the run is killed at the ceiling, and the case
// fails saying so, instead of waiting for a tool that never exits.
TEST(RunCeilingTest, ARunWithoutALimitOfItsOwnIsEndedAtTheCeiling) {
  ASSERT_EQ(run_ceiling(), std::chrono::seconds(1))
      << "run this program with KELO_SUITE_RUN_LIMIT=1, as CTest does";
  const auto start = Clock::now();
  std::string failure;
  try {
    (void)ToolCommand(kProbe).arg("sleep").arg(kLongAfterTheCeiling).output();
  } catch (const CaseFailure& e) {
    failure = e.what();
  }
  const auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
  EXPECT_EQ(failure, "kelo did not exit within 1 s");
  EXPECT_GE(took, milliseconds(1000));
  EXPECT_LT(took, milliseconds(10000));
}

// A run's own limit stands in for the ceiling, longer or shorter: a run that
// takes longer than the ceiling but ends within its own limit passes.
TEST(RunCeilingTest, ARunsOwnLimitReplacesTheCeiling) {
  ASSERT_EQ(run_ceiling(), std::chrono::seconds(1));
  const RunOutcome outcome = ToolCommand(kProbe)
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

}  // namespace
}  // namespace suite
