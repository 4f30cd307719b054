#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "process/end_processes.h"

namespace suite {

bool become_subreaper() { return ::prctl(PR_SET_CHILD_SUBREAPER, 1) == 0; }

void kill_if(pid_t pid, const std::function<bool(const ProcStat&)>& still_ours) {
  const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (fd < 0) {
    // Without pid descriptors (old kernels) the check and the kill are two
    // steps; the window is a pid reused within microseconds.
    if (errno != ENOSYS) return;
    const auto stat = read_proc_stat(pid);
    if (stat && still_ours(*stat)) ::kill(pid, SIGKILL);
    return;
  }
  const auto stat = read_proc_stat(pid);
  if (stat && still_ours(*stat)) ::syscall(SYS_pidfd_send_signal, fd, SIGKILL, nullptr, 0);
  ::close(fd);
}

EndResult end_own_children(const std::function<bool(pid_t)>& keep,
                           std::chrono::milliseconds patience) {
  using Clock = std::chrono::steady_clock;
  EndResult result;
  const pid_t self = ::getpid();
  const auto deadline = Clock::now() + patience;
  for (;;) {
    std::vector<ChildProcess> children;
    for (const ChildProcess& child : own_children()) {
      if (!keep || !keep(child.pid)) children.push_back(child);
    }
    if (children.empty()) return result;
    if (Clock::now() >= deadline) {
      result.gave_up = true;
      return result;
    }
    for (const ChildProcess& child : children) {
      // A zombie has already ended; it only needs collecting.
      if (child.state == 'Z') continue;
      result.killed.push_back({static_cast<std::uint64_t>(child.pid), command_line_of(child.pid)});
      kill_if(child.pid, [self](const ProcStat& stat) { return stat.parent == self; });
    }
    for (const ChildProcess& child : children) {
      // Another thread may collect it first (the verdict runner's reaper):
      // ECHILD means it is gone all the same.
      while (::waitpid(child.pid, nullptr, WNOHANG) == 0 && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
  }
}

}  // namespace suite
