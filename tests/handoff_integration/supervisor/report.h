// What the process running the cases (the worker) tells the supervisor
// above it, so that the supervisor can clean up and explain should the
// worker be killed mid-case: the case that runs, each tool run's repro line,
// and the sandboxes that exist. Outside a supervised worker it does nothing.
#pragma once

#include <string_view>

#include "events/case_events.h"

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

// The case events as the supervisor hears them: a line for each, a run's
// end with its number in the case and how it ended (only inside a case).
class SupervisorReport : public CaseListener {
 public:
  void case_begins(const CurrentCase& now) override;
  void sandbox_made(const std::filesystem::path& sandbox) override;
  void sandbox_gone(const std::filesystem::path& sandbox) override;
  void run_begins(const ProcessRequest& request) override;
  void run_ended(const RunEnded& run) override;

 private:
  int runs_ = 0;  // in the case under way
};

}  // namespace suite
