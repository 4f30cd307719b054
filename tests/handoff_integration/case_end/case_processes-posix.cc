// On Linux the suite is a child subreaper: a process started by a tool run
// whose parent has exited (setsid and a double fork included) is re-parented
// to the suite, and the end of a case ends every child the suite has (the
// process layer's end_own_children). Where the system cannot do this, the
// suite says so once at its start.
#include "case_end/case_processes.h"
#include "process/process_table.h"

namespace suite {

std::string keep_descendants_in_reach() {
  if (become_subreaper() && process_table_available()) return {};
  return "note: this system cannot hand the suite the processes a tool leaves behind; "
         "they are not ended at the end of a case\n";
}

void begin_case_processes() {}

std::vector<LeftoverProcess> end_case_processes() {
  return end_own_children(nullptr, kEndLimit).killed;
}

}  // namespace suite
