// Ending processes: the one implementation behind the end of a case, the
// verdict runner's leftovers and the supervisor. POSIX; Linux ends them
// through pid descriptors (end_processes-linux.cc), elsewhere nothing can
// be found to end (end_processes-other.cc, process_table.h).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "process/leftover.h"
#include "process/process_table.h"

namespace suite {

// Makes this process the one that orphans among its descendants are handed
// to (a child subreaper), so that a process that left its parent through a
// double fork or setsid stays within reach. False where the system cannot.
bool become_subreaper();

// Sends SIGKILL to `pid` only if the table still shows it as a process that
// `still_ours` accepts. Where the system has pid descriptors, the process
// is pinned before it is checked, so a pid reused after the check is never
// signalled. Returns why the signal could not be sent, or empty (sent, or
// the process is gone or no longer ours).
std::string kill_if(pid_t pid, const std::function<bool(const ProcStat&)>& still_ours);

struct EndResult {
  // What was running, in the order ended; one that could not be ended says
  // why (LeftoverProcess::not_ended).
  std::vector<LeftoverProcess> killed;
  bool gave_up = false;  // some child was still there when the patience ran out
};

// Kills every child of this process that `keep` does not claim, collects
// it, and repeats until no such child is left: ending a child hands its own
// children to a subreaper, so the walk reaches whole trees. Children that
// have already ended are only collected. Only this process's own children
// are signalled, never another process's.
EndResult end_own_children(const std::function<bool(pid_t)>& keep,
                           std::chrono::milliseconds patience);

}  // namespace suite
