// The one decoding of a wait status, against statuses made by real ends.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "process/subprocess.h"

namespace suite {
namespace {

// Forks a child that does `end`, and returns the status waitpid() gives.
template <typename End>
int status_of(End end, int options = 0) {
  const pid_t child = ::fork();
  if (child == 0) {
    end();
    ::_exit(99);
  }
  int status = 0;
  EXPECT_EQ(::waitpid(child, &status, options), child);
  return status;
}

TEST(WaitStatusTest, ExitCodesAndSignalsDecode) {
  EXPECT_EQ(decode_wait_status(status_of([] { ::_exit(0); })), 0);
  EXPECT_EQ(decode_wait_status(status_of([] { ::_exit(42); })), 42);
  EXPECT_EQ(decode_wait_status(status_of([] { ::_exit(255); })), 255);
  EXPECT_EQ(decode_wait_status(status_of([] { ::raise(SIGKILL); })), -SIGKILL);
  EXPECT_EQ(decode_wait_status(status_of([] { ::raise(SIGTERM); })), -SIGTERM);
  // SIGHUP is -1: a status that reports no end must never come out as it.
  EXPECT_EQ(decode_wait_status(status_of([] { ::raise(SIGHUP); })), -SIGHUP);
}

TEST(WaitStatusTest, AStoppedProcessIsNoEnd) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::raise(SIGSTOP);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
  ASSERT_TRUE(WIFSTOPPED(status));
  EXPECT_EQ(decode_wait_status(status), std::nullopt);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
}

}  // namespace
}  // namespace suite
