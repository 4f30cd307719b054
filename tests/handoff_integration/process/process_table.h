// What a run leaves behind, and how the suite finds and ends it: what the
// end of a case, the verdict runner and the supervisor need to find and end
// the processes a tool left behind.
//  - POSIX: the processes of the machine as the system lists them, and the
//    ending of this process's leftover children. Linux reads /proc and ends
//    children through pid descriptors (process_table-linux.cc); elsewhere,
//    and in the portable build on Linux, there is no table
//    (process_table-other.cc), and everything below says so by
//    process_table_available() and by finding nothing.
//  - Windows: job objects (process_table-win32.cc), what a process tree is
//    there. A process put into a job before it runs (started suspended)
//    cannot leave it, and neither can anything it starts, however it
//    detaches; so a job is how a run's time-limit kill and a case's end
//    reach everything.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "process/subprocess.h"

namespace suite {

#ifdef _WIN32

class Job {
 public:
  // A new job, or the system's error text.
  static std::optional<Job> create(std::string& error);

  HANDLE get() const { return handle_.get(); }

  // Makes the system terminate every process of the job when the job's last
  // handle is closed, which it does for a process that ends however it
  // ends: killed, its processes go with it. The system's error code, or 0.
  DWORD end_with_last_handle() const;

  // Puts `process` into the job; the system's error code, or 0.
  DWORD assign(HANDLE process) const;

  // Every process of the job that still runs, with its program's path
  // (its command line is another process's memory; the image is what the
  // system tells).
  std::vector<LeftoverProcess> running() const;

  // Terminates every process of the job with `exit_code` and waits until
  // they are gone or `limit_ms` has passed.
  void terminate_and_wait(std::int32_t exit_code, DWORD limit_ms) const;

 private:
  explicit Job(HANDLE handle) : handle_(handle) {}
  UniqueHandle handle_;
};

// The job every child the process layer starts is put into besides its own
// run's job (so that the run's job nests inside it), or null. The end of a
// case sets it for the case's duration.
void set_enclosing_job(const Job* job);
const Job* enclosing_job();

#else

struct ProcStat {
  char state = 0;  // 'Z' for a process that has ended but not been collected
  pid_t parent = 0;
  pid_t session = 0;
  // User and system time in clock ticks; 0 when the text ends before them.
  std::uint64_t user_ticks = 0;
  std::uint64_t system_ticks = 0;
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

// The whole of the table's file `name` of `pid` ("wchan", "syscall"), empty
// when it cannot be read (the process is gone, the system hides it).
std::string read_proc_text(pid_t pid, std::string_view name);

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

// Every process below this one: its children, theirs, and so on, with
// their state ('Z' for one that has ended but not been collected). Read
// from each process's list of children where the kernel keeps one, else
// from the whole table by parents.
std::vector<ChildProcess> own_descendants();

// What a run left running when its main process `pid` had ended and been
// collected: the processes below this one that are not in `before` (taken
// just before the run started) and have not ended. This process is a
// subreaper (become_subreaper), so a helper that detached from the run is
// still below it. A case may run the tool in the background while it runs
// it again: the main processes of the other runs under way (`busy`), what
// is below them and what is in their sessions are theirs, not this run's.
// A helper that made a session of its own and whose parent is gone cannot
// be told apart that way; while other runs are under way it is left to the
// last of them to end, so it is named once. Without a table
// (process_table-other) the run's process group is all that can be asked
// after, and only whether it still has a member: one entry then says so,
// without a pid or a command line.
std::vector<LeftoverProcess> left_by_run(pid_t pid, const std::vector<ChildProcess>& before,
                                         const std::vector<pid_t>& busy);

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

#endif

}  // namespace suite
