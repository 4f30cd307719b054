// Systems without a process table the suite knows how to read (POSIX
// systems other than Linux, and Linux in the portable build). Nothing is listed, so nothing a tool
// leaves behind can be found; process_table_available() says so, and the callers say it to the
// user. The suite cannot become a subreaper there either: an orphan a tool leaves behind is out of
// reach and is not ended.
#include <signal.h>

#include <cerrno>
#include <string>

#include "process/process_table.h"
#include "process/subprocess.h"

namespace suite {

bool process_table_available() { return false; }

std::optional<ProcStat> parse_proc_stat(std::string_view) { return std::nullopt; }
std::optional<ProcStat> read_proc_stat(pid_t) { return std::nullopt; }
std::string read_proc_text(pid_t, std::string_view) { return {}; }
std::vector<pid_t> list_processes() { return {}; }
std::vector<ChildProcess> own_children() { return {}; }
std::string command_line_of(pid_t pid) { return "[pid " + std::to_string(pid) + "]"; }
std::vector<ChildProcess> own_descendants() { return {}; }

std::vector<LeftoverProcess> left_by_run(pid_t pid, const std::vector<ChildProcess>&,
                                         const std::vector<pid_t>&) {
  // The run led its own process group, whose id stays taken while a member
  // lives: a helper that stayed in it is seen, one that left it is not.
  if (::kill(-pid, 0) == 0 || errno == EPERM) {
    return {{0, "[a process of the run's process group; this system does not say which]", {}}};
  }
  return {};
}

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
