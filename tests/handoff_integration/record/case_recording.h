// Recording what the tool did, case by case (KELO_SUITE_RECORD, see
// options/suite_options.h): each case writes <folder>/<case>.jsonl, one line per
// tool run as soon as the run has ended (run_line.h), then one line with
// the case's outcome:
//
//   {"case":"<name>","outcome":"passed|failed|skipped","message":"...",
//    "machine_ms":12.3}
//
// "machine_ms" is how long a fixed piece of work took as the case began
// (machine_speed.h): what kelo_compare judges the case's durations against.
// A suite killed part-way leaves the lines written so far and no outcome
// line. One file per case, so cases run by parallel processes need no
// locking. With the variable unset there is no recorder, and the suite
// behaves as if this file did not exist.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>

#include "events/case_events.h"

namespace suite {

// The recorder, as a listener of the case events: a case's beginning opens
// its file, each run's end writes its line, the case's end its outcome.
class CaseRecorder : public CaseListener {
 public:
  // `tool` is the tool's path, which records name {tool}.
  explicit CaseRecorder(std::filesystem::path tool);
  ~CaseRecorder() override;

  void case_begins(const CurrentCase& now) override;
  void case_ends(const CaseResult& result) override;
  void sandbox_made(const std::filesystem::path& sandbox) override;
  void run_ended(const RunEnded& run) override;

  // The running case's file and what its lines need (case_recording.cc).
  struct CaseFile;

 private:
  std::filesystem::path tool_;
  // Events come one at a time; the lock guards the file against a helper
  // thread all the same.
  std::mutex mutex_;
  std::unique_ptr<CaseFile> case_;
};

// A recorder when KELO_SUITE_RECORD asks for one, its folder made (a folder
// that cannot be made is said once here; every case then fails on its
// file); else nothing. Call once, from main().
std::unique_ptr<CaseRecorder> recorder_if_asked(const std::filesystem::path& tool);

}  // namespace suite
