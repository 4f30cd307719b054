// The processes of the machine as the system lists them, and the ending of
// this process's leftover children: what the end of a case, the verdict
// runner and the supervisor need to find and end the processes a tool left
// behind. POSIX. Linux reads /proc and ends children through pid
// descriptors (process_table-linux.cc); elsewhere there is no table
// (process_table-other.cc), and everything below says so by
// process_table_available() and by finding nothing. On Windows a job
// object (job.h) does this work.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "process/subprocess.h"

namespace suite {

struct ProcStat {
  char state = 0;  // 'Z' for a process that has ended but not been collected
  pid_t parent = 0;
  pid_t session = 0;
};

// Whether this system has a process table to read.
bool process_table_available();

// Parses the text of /proc/PID/stat. The command name may hold spaces and
// parentheses, so the fields resume after the last ')'.
std::optional<ProcStat> parse_proc_stat(std::string_view text);

// What the table says of `pid`. A process can end at any moment, also
// halfway through the read: then, or when its entry cannot be read for any
// other reason, it is simply gone and the answer is nothing.
std::optional<ProcStat> read_proc_stat(pid_t pid);

// The ids of every process the table lists now. Some may have ended by the
// time the caller looks at them.
std::vector<pid_t> list_processes();

struct ChildProcess {
  pid_t pid = 0;
  char state = 0;
};

// The direct children of this process, ended-but-uncollected ones included.
std::vector<ChildProcess> own_children();

// The command line of `pid` for a message: its arguments joined by spaces,
// "[name]" for a process without one (a kernel thread, a zombie), cut to a
// few hundred bytes.
std::string command_line_of(pid_t pid);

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
