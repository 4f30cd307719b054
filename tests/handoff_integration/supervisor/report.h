// What the process running the cases (the worker) tells the supervisor
// above it, so that the supervisor can clean up and explain should the
// worker be killed mid-case: the case that runs, each tool run's repro line,
// and the sandboxes that exist. Outside a supervised worker it does nothing.
#pragma once

#include <string_view>

namespace suite {

enum class Report {
  kCase,     // a case starts: its full name
  kBegin,    // a tool run starts: its repro command
  kRun,      // a tool run ended: its repro line
  kSandbox,  // a sandbox was made: its path
  kRemoved,  // a sandbox is gone (or kept on purpose): its path
  kEnd,      // the worker ends by itself (where its exit code cannot tell)
};

// One line to the supervisor. Never fails: a supervisor that is gone is
// told nothing.
void tell_supervisor(Report kind, std::string_view text);

// Called once by the worker with the descriptor its supervisor gave it.
void report_to(int fd);

}  // namespace suite
