// On Windows every child of a case is put into the case's job object before
// it runs a single instruction (the process layer's enclosing job), and
// whatever it starts is in that job too, however it detaches. At the end of
// the case the job's processes that still run are named and the job is
// terminated. Only the suite holds the job's handle, and the job ends its
// processes when that handle goes: a suite that is killed mid-case (by a
// tool that ends the process running it, or from outside) takes the case's
// processes with it instead of leaving them running.
#include <optional>

#include "case_end/case_processes.h"
#include "process/process_table.h"
#include "process/subprocess.h"

namespace suite {
namespace {

// How long the terminated job's processes may take to be gone.
constexpr DWORD kEndLimitMs = std::chrono::milliseconds(kEndLimit).count();

std::optional<Job> g_case_job;

}  // namespace

std::string keep_descendants_in_reach() { return {}; }

void begin_case_processes() {
  if (g_case_job) return;
  std::string error;
  g_case_job = Job::create(error);
  if (!g_case_job) {
    // Runs still get a job each; only what outlives its run is out of reach.
    return;
  }
  // Should the system refuse, the job still ends them at the case's end.
  g_case_job->end_with_last_handle();
  set_enclosing_job(&*g_case_job);
}

std::vector<LeftoverProcess> end_case_processes() {
  if (!g_case_job) return {};
  set_enclosing_job(nullptr);
  std::vector<LeftoverProcess> leftovers = g_case_job->running();
  if (!leftovers.empty()) g_case_job->terminate_and_wait(kKilledAtTimeLimitExitCode, kEndLimitMs);
  g_case_job.reset();
  return leftovers;
}

}  // namespace suite
