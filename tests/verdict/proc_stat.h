// What the verdict runner learns about a process from /proc (Linux only).
#pragma once

#include <sys/types.h>

#include <optional>
#include <string_view>
#include <vector>

namespace verdict {

struct ProcStat {
  char state = 0;  // 'Z' for a process that has ended but not been collected
  pid_t parent = 0;
  pid_t session = 0;
};

// Parses the text of /proc/PID/stat. The command name may hold spaces and
// parentheses, so the fields resume after the last ')'.
std::optional<ProcStat> parse_proc_stat(std::string_view text);

// Reads /proc/PID/stat. A process can end at any moment, also halfway
// through the read: then, or when the file cannot be read for any other
// reason, the process is simply gone and the answer is nothing.
std::optional<ProcStat> read_proc_stat(pid_t pid);

// The ids of every process /proc lists now. Some may have ended by the
// time the caller looks at them.
std::vector<pid_t> list_processes();

}  // namespace verdict
