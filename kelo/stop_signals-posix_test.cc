// StopSignals takes over process-wide signal state, so each check runs in a
// forked child and reports what it returned.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <functional>
#include <string>

#include "kelo/platform.h"
#include "test_support/in_child.h"

namespace kelo {
namespace {

using std::chrono::seconds;
using std::chrono::steady_clock;

// Runs `body` in a child process; returns the code it returned, or -1000
// when the child ended without saying one.
int code_in_child(const std::function<int()>& body) {
  const std::string said = test_support::in_child([&] { return std::to_string(body()); });
  int code = -1000;
  if (std::from_chars(said.data(), said.data() + said.size(), code).ptr !=
      said.data() + said.size()) {
    return -1000;
  }
  return code;
}

int wake_code(StopSignals::Wake wake) { return wake == StopSignals::Wake::kTimedOut ? 10 : 20; }

TEST(StopSignals, ZeroLimitTimesOutAtOnce) {
  EXPECT_EQ(code_in_child([] {
              StopSignals stop;
              return wake_code(stop.wait(seconds(0)));
            }),
            10);
}

TEST(StopSignals, ASignalSentBeforeTheWaitIsNotLost) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    EXPECT_EQ(code_in_child([signal] {
                StopSignals stop;
                kill(getpid(), signal);
                return wake_code(stop.wait(seconds(60)));
              }),
              20);
  }
}

TEST(StopSignals, SigtermWakesAWaitWithoutLimitPromptly) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const auto started = steady_clock::now();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // This must come before the write: the byte tells the parent that SIGTERM is now blocked.
    StopSignals stop;
    close(ready[0]);
    const char byte = 'r';
    if (write(ready[1], &byte, 1) != 1) {
      _exit(1);
    }
    _exit(wake_code(stop.wait(std::nullopt)));
  }
  // With the parent's write end closed, read() returns 0 instead of hanging if the child dies
  // before writing.
  close(ready[1]);
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  close(ready[0]);
  kill(child, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 20);
  EXPECT_LT(steady_clock::now() - started, seconds(5));
}

}  // namespace
}  // namespace kelo
