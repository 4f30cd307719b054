// What one case leaves to deal with when it ends: the tool runs it made and
// the temporary directories it made.
//
// Directories are removed only when the case ends, after every process the
// case left running is gone (see case_processes.h), so nothing can still be
// writing into them. A failing case prints a line per tool run that repeats
// the run in a shell; with KELO_SUITE_KEEP=1 (options/suite_options.h) it keeps its
// directories instead and writes each run's output into them.
//
// The record hears what happens in each case (case_events.h): registered
// once, it starts a case's processes when the case begins and gathers its
// runs and sandboxes. Between cases nothing is gathered, and a directory
// dropped there is removed at once (temp_dir.h).
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "events/case_events.h"
#include "process/subprocess.h"

namespace suite {

// How much of each stream of each run a failing case shows after the run's
// repro line: whole up to this, else head and tail (shown_stream).
inline constexpr std::size_t kRunStreamLimit = 2048;

class CaseRecord : public CaseListener {
 public:
  // What the end of a case has to say.
  struct Ending {
    std::string notes;                        // for the case's output, one item a line
    std::vector<std::string> removal_errors;  // each "<path>: <error>"
  };

  // Kills what the case left running, then removes or keeps its
  // directories. Call once, when the case's body has returned. A case whose
  // directories cannot be removed has failed too, and explains itself like
  // any failing case: its runs, and with KELO_SUITE_KEEP=1 what is left.
  Ending finish(bool failed);
  // The same for a case whose body did not get to its end (it threw what
  // the harness catches itself, or was skipped), printing what the ending
  // says: nobody is left to turn it into the case's report.
  void finish_unreported(bool failed);

  struct Run {
    ProcessRequest request;
    std::string ended;  // "exit 1", "did not start: ..."
    std::chrono::nanoseconds duration{};
    // What a failing case shows of the run's streams (kRunStreamLimit),
    // and of the processes the run left running when it ended.
    std::string shown;
    // Kept only when KELO_SUITE_KEEP=1, for the output files.
    std::string stdout_bytes;
    std::string stderr_bytes;
    bool cut = false;
  };

  void case_begins(const CurrentCase& now) override;
  // Finishes a case that was not finished, as finish_unreported does.
  void case_ends(const CaseResult& result) override;
  void sandbox_made(const std::filesystem::path& sandbox) override;
  void run_ended(const RunEnded& run) override;

 private:
  void keep_dirs(const std::vector<std::filesystem::path>& dirs, Ending& ending) const;

  std::vector<Run> runs_;
  std::vector<std::filesystem::path> dirs_;  // in the order they were made
  bool finished_ = true;                     // no case under way
};

}  // namespace suite
