// Recording what the tool did, case by case (KELO_SUITE_RECORD, see
// options/suite_options.h): each case writes <folder>/<case>.jsonl, one line per
// tool run as soon as the run has ended (run_line.h), then one line with
// the case's outcome:
//
//   {"case":"<name>","outcome":"passed|failed|skipped","message":"..."}
//
// A suite killed part-way leaves the lines written so far and no outcome
// line. One file per case, so cases run by parallel processes need no
// locking. With the variable unset, every entry point below returns at once
// and the suite behaves as if this file did not exist.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

#include "process/subprocess.h"

namespace suite {

// Installs the GoogleTest listener that opens and closes each case's file.
// Call once from main(), after GoogleTest has read its flags.
void record_cases_if_asked();

// A temporary folder the running case created: a sandbox home or an install
// folder, listed after each run and written as a placeholder.
void note_sandbox_folder(const std::filesystem::path& folder);

// The HOME the request gives the run (its last override of it), or empty.
// The run's home names its record ({home}) and receives its kept output.
std::string home_of(const ProcessRequest& request);

// Appends the run's line to the running case's file.
void record_tool_run(const ProcessRequest& request, const RunOutcome& outcome,
                     std::chrono::nanoseconds duration);

}  // namespace suite
