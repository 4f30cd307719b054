// Systems whose process state the suite cannot read (POSIX systems other
// than Linux, and Linux in the portable build): nothing, said as such.
#include "process/process_state.h"

namespace suite {

ProcessTreeState read_process_tree_state(std::uint64_t tool_pid) {
  ProcessTreeState state;
  state.tool.pid = tool_pid;
  return state;
}

}  // namespace suite
