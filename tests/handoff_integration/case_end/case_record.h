// What one case leaves to deal with when it ends: the tool runs it made and
// the temporary directories it dropped.
//
// Directories are removed only when the case ends, after every process the
// case left running is gone (see case_processes.h), so nothing can still be
// writing into them. A failing case prints a line per tool run that repeats
// the run in a shell; with KELO_SUITE_KEEP=1 (options/suite_options.h) it keeps its
// directories instead and writes each run's output into them.
//
// The record is per thread: helpers reach it without it being passed along.
// Outside a case (the driver's own tests) nothing is recorded and a dropped
// directory is removed at once.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "process/subprocess.h"

namespace suite {

// How much of each stream of each run a failing case shows after the run's
// repro line: whole up to this, else head and tail (shown_stream).
inline constexpr std::size_t kRunStreamLimit = 2048;

class CaseRecord {
 public:
  // What the end of a case has to say.
  struct Ending {
    std::string notes;                        // for the case's output, one item a line
    std::vector<std::string> removal_errors;  // each "<path>: <error>"
  };

  // Becomes the running case's record on this thread.
  CaseRecord();
  CaseRecord(const CaseRecord&) = delete;
  CaseRecord& operator=(const CaseRecord&) = delete;
  // Ends the case as failed if finish() was not called (the body threw
  // something the harness caught itself).
  ~CaseRecord();

  // Kills what the case left running, then removes or keeps its
  // directories. Call once, when the case's body has returned. A case whose
  // directories cannot be removed has failed too, and explains itself like
  // any failing case: its runs, and with KELO_SUITE_KEEP=1 what is left.
  Ending finish(bool failed);

  struct Run {
    ProcessRequest request;
    std::string ended;  // "exit 1", "did not start: ..."
    std::chrono::nanoseconds duration{};
    // What a failing case shows of the run's streams (kRunStreamLimit).
    std::string shown;
    // Kept only when KELO_SUITE_KEEP=1, for the output files.
    std::string stdout_bytes;
    std::string stderr_bytes;
    bool cut = false;
  };

 private:
  friend void note_tool_run(const ProcessRequest&, const RunOutcome&, std::chrono::nanoseconds);
  friend bool hand_over_removal(const std::filesystem::path&);

  void keep_dirs(const std::vector<std::filesystem::path>& dirs, Ending& ending) const;

  std::vector<Run> runs_;
  std::vector<std::filesystem::path> dirs_;
  CaseRecord* outer_ = nullptr;
  bool finished_ = false;
};

// Records one tool run in the running case; does nothing outside a case.
void note_tool_run(const ProcessRequest& request, const RunOutcome& outcome,
                   std::chrono::nanoseconds duration);

// Called when a temporary directory handle is dropped: true when the
// running case takes over the directory's removal, false outside a case.
bool hand_over_removal(const std::filesystem::path& dir);

}  // namespace suite
