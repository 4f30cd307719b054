// A program that runs under supervise() as the suite does, for
// supervisor_test: its worker announces a case, a sandbox and a tool run
// going on, heard by the supervisor's report as in the suite's worker, then
// ends by the signal its first argument names (its number), the way a tool
// that kills the process running it ends the suite's worker.
//
//   supervised_worker <signal> <sandbox>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "events/case_events.h"
#include "supervisor/report.h"
#include "supervisor/supervisor.h"

int main(int argc, char** argv) {
  if (const std::optional<int> code = suite::supervise(argc, argv)) return *code;
  if (argc != 3) return 2;
  suite::SupervisorReport report;
  const suite::Listening listening({&report});
  std::filesystem::create_directories(argv[2]);
  const suite::CaseScope in_case("Supervised", "killed_mid_run");
  suite::announce_sandbox_made(argv[2]);
  suite::ProcessRequest request;
  request.program = "kelo";
  request.args = {"whoami"};
  suite::announce_run_begins(request);
  ::kill(::getpid(), std::atoi(argv[1]));
  return 3;  // the signal did not end the worker
}
