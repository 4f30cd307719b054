// The stand-in against itself: with three fresh records a side, nothing may
// move, in each of ten repetitions. Pids, timestamps, random session ids,
// temporary paths and timing all differ between the records; a comparison
// that takes any of them for a change fails here.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "suite_runs.h"

namespace compare::scenarios {
namespace {

namespace fs = std::filesystem;

constexpr int kRepetitions = 10;
constexpr int kRunsPerSide = 3;

TEST(SelfCompare, StandInAgainstItselfMovesNothingTenTimes) {
  const fs::path root = SELF_RECORDS_DIR;
  fs::remove_all(root);
  fs::create_directories(root / "tmp");
  // Record folder of repetition r, side s (0 old, 1 new), run k.
  const auto folder = [&root](int r, int s, int k) {
    return root / std::to_string(r) / (s == 0 ? "old" : "new") / std::to_string(k);
  };
  // The two sides of a repetition start one after the other, so that both
  // see the same load; the runs of one side are twenty starts apart, in
  // other seconds, as runs made one after the other are.
  std::vector<SuiteRun> runs;
  for (int k = 0; k < kRunsPerSide; ++k) {
    for (int r = 0; r < kRepetitions; ++r) {
      for (int s = 0; s < 2; ++s) {
        runs.push_back({STAND_IN_SUITE, folder(r, s, k), {}, {}});
      }
    }
  }
  const auto outcomes = record_suites(runs, root / "tmp", std::chrono::milliseconds(400));
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    const auto* run = std::get_if<suite::ToolRun>(&outcomes[i]);
    ASSERT_TRUE(run != nullptr && run->exit_code == 0) << describe(outcomes[i]);
  }
  for (int r = 0; r < kRepetitions; ++r) {
    std::vector<fs::path> old_side, new_side;
    for (int k = 0; k < kRunsPerSide; ++k) {
      old_side.push_back(folder(r, 0, k));
      new_side.push_back(folder(r, 1, k));
    }
    const suite::ToolRun compared = run_compare(old_side, new_side);
    EXPECT_EQ(compared.exit_code, 0) << "repetition " << r << ":\n"
                                     << compared.stdout_bytes << compared.stderr_bytes;
    EXPECT_TRUE(read_report(compared.stdout_bytes).nothing_moved) << compared.stdout_bytes;
  }
}

}  // namespace
}  // namespace compare::scenarios
