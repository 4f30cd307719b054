// Where there is no process table (POSIX systems other than Linux, and the
// portable build on Linux): the table says so, finds nothing, and never
// signals a process it could not confirm as its own.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <variant>

#include "process/probe_runs.h"
#include "process/process_table.h"
#include "process/subprocess.h"

namespace suite {
namespace {

// A child of the test that sleeps until it is killed.
class SleepingChild {
 public:
  SleepingChild() {
    ProcessRequest request{probe_runs::probe(), {"sleep", "300000"}};
    const SpawnOutcome started = spawn_process(request);
    if (const auto* pid = std::get_if<pid_t>(&started)) pid_ = *pid;
  }
  ~SleepingChild() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  SleepingChild(const SleepingChild&) = delete;
  SleepingChild& operator=(const SleepingChild&) = delete;

  pid_t pid() const { return pid_; }
  bool running() const { return ::waitpid(pid_, nullptr, WNOHANG) == 0; }

 private:
  pid_t pid_ = -1;
};

TEST(NoProcessTableTest, SaysSoAndFindsNothing) {
  const SleepingChild child;
  ASSERT_GT(child.pid(), 0);
  EXPECT_FALSE(process_table_available());
  EXPECT_FALSE(become_subreaper());
  EXPECT_TRUE(list_processes().empty());
  EXPECT_TRUE(own_children().empty());
  EXPECT_FALSE(read_proc_stat(child.pid()).has_value());
  EXPECT_EQ(command_line_of(child.pid()), "[pid " + std::to_string(child.pid()) + "]");
}

// Without a table a process cannot be confirmed as the caller's, so a pid
// that may have been reused is never killed on trust.
TEST(NoProcessTableTest, NothingIsSignalledBlindly) {
  const SleepingChild child;
  ASSERT_GT(child.pid(), 0);
  EXPECT_EQ(kill_if(child.pid(), [](const ProcStat&) { return true; }), "");
  const EndResult ended = end_own_children(nullptr, std::chrono::seconds(1));
  EXPECT_TRUE(ended.killed.empty());
  EXPECT_FALSE(ended.gave_up);
  EXPECT_TRUE(child.running()) << "a process was signalled without being confirmed";
}

}  // namespace
}  // namespace suite
