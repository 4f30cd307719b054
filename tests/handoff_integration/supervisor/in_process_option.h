// The suite's switch for running the cases in its own process, without the
// supervisor above them: for a debugger, whose breakpoints a worker process
// would never hit. A tool that kills the process running the cases then
// takes the suite with it, and nothing explains it or removes its sandboxes.
#pragma once

#include <optional>

namespace suite {

inline constexpr const char* kInProcessVariable = "KELO_SUITE_IN_PROCESS";

// What KELO_SUITE_IN_PROCESS asks of supervise(), which calls it first on
// every system: nothing to supervise (the cases run here), or an exit
// status (2, for a value it does not know, said on stderr). Read once,
// through suite_variable().
struct InProcess {
  bool run_here = false;
  std::optional<int> refused;
};
InProcess in_process_setting();

}  // namespace suite
