// A program that runs under supervise() as the suite does, for
// supervisor_test: its worker reports a case, a tool run going on and a
// sandbox, as the suite's worker does, then ends by the signal its first
// argument names (its number), the way a tool that kills the process
// running it ends the suite's worker.
//
//   supervised_worker <signal> <sandbox>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "supervisor/report.h"
#include "supervisor/supervisor.h"

int main(int argc, char** argv) {
  if (const std::optional<int> code = suite::supervise(argc, argv)) return *code;
  if (argc != 3) return 2;
  std::filesystem::create_directories(argv[2]);
  suite::tell_supervisor(suite::Report::kCase, "Supervised.killed_mid_run");
  suite::tell_supervisor(suite::Report::kSandbox, argv[2]);
  suite::tell_supervisor(suite::Report::kBegin, "kelo whoami");
  ::kill(::getpid(), std::atoi(argv[1]));
  return 3;  // the signal did not end the worker
}
