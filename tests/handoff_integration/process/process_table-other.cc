// Systems without a process table the suite knows how to read (POSIX
// systems other than Linux). Nothing is listed, so nothing a tool leaves
// behind can be found; process_table_available() says so, and the callers
// say it to the user.
#include "process/process_table.h"

namespace suite {

bool process_table_available() { return false; }

std::optional<ProcStat> parse_proc_stat(std::string_view) { return std::nullopt; }
std::optional<ProcStat> read_proc_stat(pid_t) { return std::nullopt; }
std::vector<pid_t> list_processes() { return {}; }
std::vector<ChildProcess> own_children() { return {}; }
std::string command_line_of(pid_t pid) { return "[pid " + std::to_string(pid) + "]"; }

}  // namespace suite
