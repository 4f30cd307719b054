// What the supervisor heard from its worker (report.h), and what it says
// and does when the worker was ended before its normal end: the same on
// every system; only how the worker is started, waited for and named dead
// differs (supervisor-posix.cc, supervisor-win32.cc).
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "process/subprocess.h"

namespace suite {

struct Heard {
  std::string current_case;
  std::vector<std::string> runs;  // the repro lines of the current case
  bool last_run_open = false;     // the last run began and has not ended
  std::set<std::string> sandboxes;
  bool ended = false;  // the worker said it is ending by itself

  // Takes the next bytes read from the worker's report; a line counts once
  // its line break has arrived.
  void take(std::string_view bytes);

 private:
  void hear(std::string_view line);
  std::string pending_;
};

// The supervisor's account of a worker that was ended by `what` (a signal,
// an exit code): which case was running and the repro lines of its runs so
// far, the one going on marked as such.
std::string ended_account(const Heard& heard, std::string_view what);

// One line for each process that was still running after the worker and
// was killed.
std::string killed_lines(const std::vector<LeftoverProcess>& killed);

// Removes the sandboxes the worker made and did not remove; one line each
// that says whether it is gone.
std::string remove_sandboxes(const Heard& heard);

}  // namespace suite
