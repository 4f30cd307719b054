// The state of real processes hung in the ways a tool hangs, read from
// /proc: blocked reading its standard input, waiting for a child, spinning.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <variant>

#include "process/process_state.h"
#include "process/subprocess.h"

namespace suite {
namespace {

using namespace std::chrono_literals;

// A shell running `script` in a session of its own, as the tool runs,
// with a pipe for its standard input that this test holds open.
class HungShell {
 public:
  explicit HungShell(const char* script) {
    int ends[2];
    EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    input_read_ = UniqueFd(ends[0]);
    input_write_ = UniqueFd(ends[1]);
    ProcessRequest request;
    request.program = "/bin/sh";
    request.args = {"-c", script};
    request.std_fds = {input_read_.get(), -1, -1};
    request.grouping = Grouping::kNewSession;
    const SpawnOutcome started = spawn_process(request);
    if (const auto* error = std::get_if<std::string>(&started)) ADD_FAILURE() << *error;
    pid_ = std::holds_alternative<pid_t>(started) ? std::get<pid_t>(started) : 0;
  }
  ~HungShell() {
    if (pid_ <= 0) return;
    ::kill(-pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  HungShell(const HungShell&) = delete;
  HungShell& operator=(const HungShell&) = delete;

  // The state once `settled` says it is there, or after a few seconds.
  template <typename Settled>
  ProcessTreeState state_when(Settled settled) const {
    ProcessTreeState state;
    for (int i = 0; i < 100; ++i) {
      state = read_process_tree_state(static_cast<std::uint64_t>(pid_));
      if (settled(state)) break;
      std::this_thread::sleep_for(50ms);
    }
    return state;
  }

 private:
  UniqueFd input_read_;
  UniqueFd input_write_;
  pid_t pid_ = 0;
};

TEST(ProcessStateTest, ABlockedReadNamesTheCallAndTheDescriptor) {
  const HungShell shell("read line");
  const ProcessTreeState state =
      shell.state_when([](const ProcessTreeState& s) { return s.tool.system_call == "read"; });
  ASSERT_TRUE(state.readable);
  EXPECT_EQ(state.tool.scheduler_state, 'S');
  EXPECT_EQ(state.tool.system_call, "read");
  EXPECT_EQ(state.tool.descriptor, 0);
  EXPECT_EQ(state.tool.descriptor_target.rfind("pipe:[", 0), 0u) << state.tool.descriptor_target;
  EXPECT_TRUE(state.started.empty());
  EXPECT_EQ(state.tool.command_line, "/bin/sh -c read line");
}

TEST(ProcessStateTest, AWaitForAChildListsTheChild) {
  const HungShell shell("sleep 30; :");
  const ProcessTreeState state = shell.state_when([](const ProcessTreeState& s) {
    return s.tool.system_call == "wait4" && s.started.size() == 1 &&
           s.started[0].system_call == "clock_nanosleep";
  });
  ASSERT_TRUE(state.readable);
  EXPECT_EQ(state.tool.system_call, "wait4");
  EXPECT_FALSE(state.tool.descriptor.has_value());
  ASSERT_EQ(state.started.size(), 1u);
  EXPECT_EQ(state.started[0].command_line, "sleep 30");
  EXPECT_EQ(state.started[0].scheduler_state, 'S');
}

// A child that left the session (setsid) is found through its parent.
TEST(ProcessStateTest, AChildInASessionOfItsOwnIsStillFound) {
  const HungShell shell("setsid sleep 31 </dev/null >/dev/null 2>&1 & wait");
  const ProcessTreeState state = shell.state_when([](const ProcessTreeState& s) {
    return s.started.size() == 1 && s.started[0].command_line == "sleep 31";
  });
  ASSERT_EQ(state.started.size(), 1u);
  EXPECT_EQ(state.started[0].command_line, "sleep 31");
  // Out of the shell's group, so out of reach of its end.
  ::kill(static_cast<pid_t>(state.started[0].pid), SIGKILL);
}

TEST(ProcessStateTest, ASpinningProcessRunsAndUsesItsCpu) {
  const HungShell shell("while :; do :; done");
  const ProcessTreeState state = shell.state_when([](const ProcessTreeState& s) {
    return s.tool.scheduler_state == 'R' && s.tool.cpu_time && *s.tool.cpu_time >= 200ms;
  });
  EXPECT_EQ(state.tool.scheduler_state, 'R');
  ASSERT_TRUE(state.tool.cpu_time.has_value());
  EXPECT_GE(*state.tool.cpu_time, 200ms);
  EXPECT_TRUE(state.tool.system_call.empty());
}

// Two spinners held to one CPU: each gets about half of it and waits for
// the rest, which is what a spinning tool on a loaded machine shows.
TEST(ProcessStateTest, ASpinnerSharingItsCpuWaitsForIt) {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  ASSERT_EQ(::sched_getaffinity(0, sizeof allowed, &allowed), 0);
  int cpu = 0;
  while (cpu < CPU_SETSIZE && !CPU_ISSET(cpu, &allowed)) ++cpu;
  ASSERT_LT(cpu, CPU_SETSIZE);
  const std::string script = "exec taskset -c " + std::to_string(cpu) +
                             " sh -c 'while :; do :; done & while :; do :; done'";
  const HungShell shell(script.c_str());
  const ProcessTreeState state = shell.state_when([](const ProcessTreeState& s) {
    return s.tool.cpu_wait && *s.tool.cpu_wait >= 200ms;
  });
  if (!state.tool.cpu_wait && ::access("/proc/self/schedstat", R_OK) != 0) {
    GTEST_SKIP() << "this kernel keeps no scheduler statistics (/proc/<pid>/schedstat)";
  }
  ASSERT_TRUE(state.tool.cpu_wait.has_value());
  EXPECT_GE(*state.tool.cpu_wait, 200ms);
  EXPECT_EQ(state.tool.scheduler_state, 'R');
}

TEST(ProcessStateTest, AnEndedProcessIsNotReadable) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  EXPECT_FALSE(read_process_tree_state(static_cast<std::uint64_t>(child)).readable);
}

}  // namespace
}  // namespace suite
