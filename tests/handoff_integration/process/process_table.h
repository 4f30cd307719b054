// The processes of the machine as the system lists them: what the end of a
// case and the verdict runner need to find the processes a tool left
// behind. Linux reads /proc (process_table-linux.cc); elsewhere there is no
// table (process_table-other.cc), and everything below says so by
// process_table_available() and by finding nothing.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

}  // namespace suite
