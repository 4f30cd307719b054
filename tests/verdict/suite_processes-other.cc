// Platforms without a way to adopt orphans: each suite is run and collected
// by the driver's own process layer, which never collects anything but its
// own child, and a tool left running by a killed suite is not ended here.
#include <fstream>

#include "process/subprocess.h"
#include "suite_processes.h"

namespace verdict {

struct SuiteProcesses::State {};

SuiteProcesses::SuiteProcesses() = default;
SuiteProcesses::~SuiteProcesses() = default;

SuiteEnd SuiteProcesses::run(const SuiteRequest& request) {
  suite::ProcessRequest process{request.program, request.args, request.env_overrides,
                                request.time_limit};
  const suite::RunOutcome outcome = suite::run_process(process);
  SuiteEnd end;
  if (const auto* error = std::get_if<suite::StartError>(&outcome)) {
    end.start_error = error->description;
    return end;
  }
  const auto& run = std::get<suite::ToolRun>(outcome);
  std::ofstream(request.output, std::ios::binary) << run.stdout_bytes << run.stderr_bytes;
  end.timed_out = run.timed_out;
  end.exit_code = run.exit_code;
  return end;
}

int SuiteProcesses::end_leftovers() { return 0; }

}  // namespace verdict
