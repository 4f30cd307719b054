// Recording whole suite runs for the scenario tests, several at once, and
// reading kelo_compare's plain report back.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "process/subprocess.h"

namespace compare::scenarios {

struct SuiteRun {
  std::filesystem::path suite;       // a suite executable
  std::filesystem::path record_dir;  // KELO_SUITE_RECORD
  std::vector<std::string> args;     // e.g. a --gtest_filter
  // Killed (with everything in its process group) this long after its start.
  std::optional<std::chrono::milliseconds> kill_after;
};

// Runs every suite with its records going to its folder and TMPDIR set to
// `tmp`, starting one every `spacing` in the order given. Spaced starts keep
// the runs of one build in different seconds, as runs made one after the
// other are: a timestamp with one-second resolution then differs between
// them, which is what lets the comparison see that it is noise.
std::vector<suite::RunOutcome> record_suites(const std::vector<SuiteRun>& runs,
                                             const std::filesystem::path& tmp,
                                             std::chrono::milliseconds spacing);

// What a suite run printed, for a failure message.
std::string describe(const suite::RunOutcome& outcome);

// kelo_compare FLAGS... OLD... -- NEW...
suite::ToolRun run_compare(const std::vector<std::filesystem::path>& old_dirs,
                           const std::vector<std::filesystem::path>& new_dirs,
                           const std::vector<std::string>& flags = {});

// A run's duration finding: the median of each side, in milliseconds.
struct DurationMove {
  double old_ms = 0;
  double new_ms = 0;
};

// The plain report read back: for each case, for each run (0: the case
// itself), the lines under it without the indentation that nests them; the
// lines of a diff keep two spaces and their mark ("  +added line").
//
// Duration findings are kept apart, in `durations`: the records are made on
// a machine whose load nobody here controls, and a run that load slowed on
// every record of one side is reported as moved. Only a test about
// durations reads them, and it tells a build's change from load by size.
struct Report {
  std::map<std::string, std::map<std::size_t, std::vector<std::string>>> lines;
  std::map<std::string, std::map<std::size_t, DurationMove>> durations;
  bool nothing_moved = false;

  std::set<std::pair<std::string, std::size_t>> runs() const;
  std::set<std::string> cases() const;
};

Report read_report(const std::string& text);

// "a,b,c" as a set.
std::set<std::string> split_names(const std::string& list);

}  // namespace compare::scenarios
