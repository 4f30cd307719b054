#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "process/eintr-posix.h"
#include "process/end_processes.h"
#include "process/spawn.h"
#include "process/unique_fd-posix.h"

namespace suite {

bool become_subreaper() { return ::prctl(PR_SET_CHILD_SUBREAPER, 1) == 0; }

std::string kill_if(pid_t pid, const std::function<bool(const ProcStat&)>& still_ours) {
  const UniqueFd fd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  if (!fd.valid()) {
    if (errno == ESRCH) return {};  // already gone
    if (errno != ENOSYS) return "pidfd_open: " + errno_text(errno);
    // Without pid descriptors (old kernels) the check and the kill are two
    // steps; the window is a pid reused within microseconds.
    const auto stat = read_proc_stat(pid);
    if (stat && still_ours(*stat) && ::kill(pid, SIGKILL) != 0 && errno != ESRCH) {
      return "kill: " + errno_text(errno);
    }
    return {};
  }
  const auto stat = read_proc_stat(pid);
  if (stat && still_ours(*stat) &&
      ::syscall(SYS_pidfd_send_signal, fd.get(), SIGKILL, nullptr, 0) != 0 && errno != ESRCH) {
    return "pidfd_send_signal: " + errno_text(errno);
  }
  return {};
}

EndResult end_own_children(const std::function<bool(pid_t)>& keep,
                           std::chrono::milliseconds patience) {
  using Clock = std::chrono::steady_clock;
  EndResult result;
  const pid_t self = ::getpid();
  const auto deadline = Clock::now() + patience;
  auto entry_of = [&result](pid_t pid) {
    return std::find_if(result.killed.begin(), result.killed.end(),
                        [pid](const LeftoverProcess& p) { return p.pid == std::uint64_t(pid); });
  };
  for (;;) {
    std::vector<ChildProcess> children;
    for (const ChildProcess& child : own_children()) {
      if (!keep || !keep(child.pid)) children.push_back(child);
    }
    if (children.empty()) return result;
    if (Clock::now() >= deadline) {
      result.gave_up = true;
      const std::string seconds =
          std::to_string(std::chrono::ceil<std::chrono::seconds>(patience).count()) + " s";
      for (const ChildProcess& child : children) {
        if (auto found = entry_of(child.pid); found != result.killed.end()) {
          if (found->not_ended.empty())
            found->not_ended = "still running " + seconds + " after it was killed";
        } else if (child.state != 'Z') {
          result.killed.push_back({std::uint64_t(child.pid), command_line_of(child.pid),
                                   "not ended within " + seconds});
        }
      }
      return result;
    }
    for (const ChildProcess& child : children) {
      // A zombie has already ended; it only needs collecting. One killed
      // before and still there is waited for, not named twice.
      if (child.state == 'Z' || entry_of(child.pid) != result.killed.end()) continue;
      LeftoverProcess process{std::uint64_t(child.pid), command_line_of(child.pid), {}};
      process.not_ended =
          kill_if(child.pid, [self](const ProcStat& stat) { return stat.parent == self; });
      result.killed.push_back(std::move(process));
    }
    for (const ChildProcess& child : children) {
      // Another thread may collect it first (the verdict runner's reaper):
      // ECHILD means it is gone all the same.
      while (retry_on_eintr([&] { return ::waitpid(child.pid, nullptr, WNOHANG); }) == 0 &&
             Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
  }
}

}  // namespace suite
