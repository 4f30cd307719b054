// Systems where the suite cannot become a subreaper and has no process
// table: an orphan a tool leaves behind is out of reach and is not ended.
// become_subreaper() returns false, and the callers say so.
#include <signal.h>

#include <cerrno>
#include <string>

#include "process/end_processes.h"
#include "process/spawn.h"

namespace suite {

bool become_subreaper() { return false; }

std::string kill_if(pid_t pid, const std::function<bool(const ProcStat&)>& still_ours) {
  const auto stat = read_proc_stat(pid);
  if (stat && still_ours(*stat) && ::kill(pid, SIGKILL) != 0 && errno != ESRCH) {
    return "kill: " + errno_text(errno);
  }
  return {};
}

EndResult end_own_children(const std::function<bool(pid_t)>&, std::chrono::milliseconds) {
  return {};
}

}  // namespace suite
