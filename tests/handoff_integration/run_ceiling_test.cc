// The ceiling on a run that sets no time limit of its own, brought down to
// 1 s for these tests.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <variant>

#include "driver.h"
#include "options/suite_options.h"
#include "text/failure.h"
#include "text/text.h"

namespace suite {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

const std::filesystem::path kProbe = path_from_utf8(DRIVER_PROBE_PATH);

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
TEST_F(RunCeilingTest, ARunsOwnLimitReplacesTheCeiling) {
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
