// The verdict runner's suite processes, with driver_probe standing in for a
// suite: its exit code and both streams in the output file, the kill at the
// time limit, and a suite that cannot start. Built with whichever
// implementation the runner uses on this system (the portable POSIX build
// tests the one of the other systems on Linux).
#include "suite_processes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "platform/utf8_path.h"
#include "process/subprocess.h"
#include "test_support/read_file.h"
#include "test_support/scratch_folder.h"

namespace verdict {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const fs::path kProbe = platform::path_from_utf8(DRIVER_PROBE_PATH);

using test_support::read_file;

class SuiteProcessesTest : public testing::Test {
 protected:
  SuiteRequest request(std::vector<std::string> args) const {
    SuiteRequest request;
    request.program = kProbe;
    request.args = std::move(args);
    request.output = folder_ / "output";
    return request;
  }

  const test_support::ScratchFolder scratch_{"suite_processes_test."};
  const fs::path& folder_ = scratch_.path();
};

TEST_F(SuiteProcessesTest, ASuitesExitCodeAndBothStreamsAreKept) {
  SuiteProcesses processes;
  SuiteRequest asked = request({"arg", "to stdout", "env", "KELO_SUITE_PROBE", "exit", "3"});
  asked.env_overrides = {{"KELO_SUITE_PROBE", "set"}};
  const SuiteEnd end = processes.run(asked);
  EXPECT_FALSE(end.start_error) << *end.start_error;
  EXPECT_FALSE(end.timed_out);
  EXPECT_EQ(end.exit_code, 3);
  EXPECT_EQ(read_file(asked.output), "arg:to stdout\nKELO_SUITE_PROBE=set\n");
  EXPECT_EQ(processes.end_leftovers(), 0);
}

TEST_F(SuiteProcessesTest, ASuitePastItsTimeLimitIsKilled) {
  SuiteProcesses processes;
  SuiteRequest asked = request({"sleep", "30000"});
  asked.time_limit = std::chrono::seconds(1);
  const auto start = Clock::now();
  const SuiteEnd end = processes.run(asked);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
  EXPECT_FALSE(end.start_error) << *end.start_error;
  EXPECT_TRUE(end.timed_out);
  EXPECT_EQ(end.exit_code, suite::kKilledAtTimeLimitExitCode);
}

TEST_F(SuiteProcessesTest, ASuiteThatCannotStartSaysWhy) {
  SuiteProcesses processes;
  SuiteRequest asked = request({});
  asked.program = folder_ / "no-such-suite";
  const SuiteEnd end = processes.run(asked);
  ASSERT_TRUE(end.start_error);
  EXPECT_NE(end.start_error->find("no-such-suite"), std::string::npos) << *end.start_error;
}

}  // namespace
}  // namespace verdict
