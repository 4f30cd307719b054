// The process table of Linux, and ending the children of this process,
// whole trees included, while leaving alone the ones the caller keeps.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>
#include <variant>

#include "process/process_table.h"
#include "process/subprocess.h"

namespace suite {
namespace {

using namespace std::chrono_literals;

TEST(ProcessTableTest, FieldsFollowTheLastParenthesis) {
  static const struct {
    const char* text;
    bool parsed;
    char state;
    pid_t parent;
    pid_t session;
    std::uint64_t user_ticks;
    std::uint64_t system_ticks;
  } kCases[] = {
      {"123 (kelo) S 1 123 456 0 -1 4194560 99\n", true, 'S', 1, 456, 0, 0},
      // The times come after a tpgid of -1 (no terminal).
      {"9 (spin) R 1 9 9 0 -1 4194304 130 0 0 0 417 3 0 0 20 0 1\n", true, 'R', 1, 9, 417, 3},
      // A command name may hold spaces and parentheses of its own.
      {"77 (a) b (c) d) Z 8 77 9 0\n", true, 'Z', 8, 9, 0, 0},
      {"77 (x) R 8 77", false, 0, 0, 0, 0, 0},  // cut short before the session
      {"77 (x)", false, 0, 0, 0, 0, 0},
      {"77 x S 1 2 3", false, 0, 0, 0, 0, 0},  // no command name at all
      {"", false, 0, 0, 0, 0, 0},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.text);
    const auto stat = parse_proc_stat(row.text);
    ASSERT_EQ(stat.has_value(), row.parsed);
    if (!stat) continue;
    EXPECT_EQ(stat->state, row.state);
    EXPECT_EQ(stat->parent, row.parent);
    EXPECT_EQ(stat->session, row.session);
    EXPECT_EQ(stat->user_ticks, row.user_ticks);
    EXPECT_EQ(stat->system_ticks, row.system_ticks);
  }
}

TEST(ProcessTableTest, ReadsARunningProcessAndFindsAnEndedOneGone) {
  const auto self = read_proc_stat(::getpid());
  ASSERT_TRUE(self.has_value());
  EXPECT_EQ(self->parent, ::getppid());
  EXPECT_EQ(self->session, ::getsid(0));
  const std::vector<pid_t> listed = list_processes();
  EXPECT_NE(std::find(listed.begin(), listed.end(), ::getpid()), listed.end());

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_FALSE(read_proc_stat(child).has_value());
}

// Starts `script` under /bin/sh in a session of its own.
pid_t start_shell(const std::string& script) {
  ProcessRequest request;
  request.program = "/bin/sh";
  request.args = {"-c", script};
  request.grouping = Grouping::kNewSession;
  const SpawnOutcome started = spawn_process(request);
  if (const auto* error = std::get_if<std::string>(&started)) {
    ADD_FAILURE() << *error;
    return -1;
  }
  return std::get<pid_t>(started);
}

// The processes whose parent is `parent`.
std::vector<pid_t> children_of(pid_t parent) {
  std::vector<pid_t> found;
  for (const pid_t pid : list_processes()) {
    const auto stat = read_proc_stat(pid);
    if (stat && stat->parent == parent && stat->state != 'Z') found.push_back(pid);
  }
  return found;
}

bool wait_for(const std::function<bool()>& done) {
  for (auto until = std::chrono::steady_clock::now() + 10s;
       std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(5ms)) {
    if (done()) return true;
  }
  return false;
}

TEST(EndProcessesTest, EndsAChildAndEveryProcessBelowIt) {
  ASSERT_TRUE(become_subreaper());
  // A shell with three children of its own, each with one of its own.
  const pid_t shell = start_shell("for i in 1 2 3; do sh -c 'sleep 300 & wait' & done; wait");
  ASSERT_GT(shell, 0);
  std::vector<pid_t> middle;
  ASSERT_TRUE(wait_for([&] {
    middle = children_of(shell);
    if (middle.size() != 3) return false;
    return std::all_of(middle.begin(), middle.end(),
                       [](pid_t pid) { return children_of(pid).size() == 1; });
  })) << "the tree did not come up";
  std::vector<pid_t> tree{shell};
  for (const pid_t pid : middle) {
    tree.push_back(pid);
    tree.push_back(children_of(pid).front());
  }

  const EndResult result = end_own_children(nullptr, 10s);
  EXPECT_FALSE(result.gave_up);
  EXPECT_TRUE(own_children().empty()) << "a child is left";
  for (const pid_t pid : tree) {
    const auto stat = read_proc_stat(pid);
    EXPECT_TRUE(!stat || stat->state == 'Z') << "pid " << pid << " of the tree still runs";
    EXPECT_TRUE(
        std::any_of(result.killed.begin(), result.killed.end(),
                    [pid](const LeftoverProcess& p) { return p.pid == std::uint64_t(pid); }))
        << "pid " << pid << " was not named among the ended";
  }
  ASSERT_FALSE(result.killed.empty());
  EXPECT_NE(result.killed.front().command_line.find("sh -c for i in"), std::string::npos)
      << result.killed.front().command_line;
}

// A child that is still there when the patience has run out is named with
// the reason, never counted as ended; the end of a case shows it as "could
// not end".
TEST(EndProcessesTest, AChildStillThereWhenThePatienceRunsOutIsNamedAsNotEnded) {
  const pid_t child = start_shell("exec sleep 300");
  ASSERT_GT(child, 0);
  const EndResult result = end_own_children(nullptr, 0s);
  EXPECT_TRUE(result.gave_up);
  ASSERT_EQ(result.killed.size(), 1u);
  EXPECT_EQ(result.killed.front().pid, std::uint64_t(child));
  EXPECT_EQ(result.killed.front().not_ended, "not ended within 0 s");
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
}

TEST(EndProcessesTest, LeavesTheChildrenTheCallerKeeps) {
  const pid_t kept = start_shell("exec sleep 300");
  const pid_t ended = start_shell("exec sleep 300");
  ASSERT_GT(kept, 0);
  ASSERT_GT(ended, 0);
  const EndResult result = end_own_children([kept](pid_t pid) { return pid == kept; }, 10s);
  ASSERT_EQ(result.killed.size(), 1u);
  EXPECT_EQ(result.killed.front().pid, std::uint64_t(ended));
  EXPECT_EQ(::waitpid(ended, nullptr, WNOHANG), -1) << "the ended child was not collected";
  const auto stat = read_proc_stat(kept);
  ASSERT_TRUE(stat.has_value());
  EXPECT_NE(stat->state, 'Z') << "the kept child was ended";
  ::kill(kept, SIGKILL);
  ::waitpid(kept, nullptr, 0);
}

}  // namespace
}  // namespace suite
