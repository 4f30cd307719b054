// Comparing two sides, each one or more records of a suite run: what is
// stable within each side and differs between them.
//
// A value that differs between the records of both sides is volatile and
// is never reported; nor is a run, a sandbox entry or a JSON member that
// only some records of a side have. A value the same in every record of one
// side and different between the records of the other (a pid that was 0, a
// session id that became regenerated) is a finding of its own kind. The granularity is the piece: a
// line of a stream or small file (line_template.h), a JSON member, a sandbox entry's kind, link
// target or digest. A duration is noise within the spread of its side: a change is reported (with
// both medians) only when the fastest run of the slower side is more than kDurationRatio times and
// kDurationMargin slower than the slowest run of the faster side, so the
// medians have moved at least that far and beyond what either side varies.
//
// Durations depend on the load of the machine when each record was made,
// and a side's records may be old ones, made at another time. Every record
// of a suite that measures it carries how long a fixed piece of work took
// ("machine_ms" on each case's outcome line). When every record of both
// sides does, each run's duration is taken as anything between its value
// as measured (a run that only waited, which load does not stretch) and
// its value scaled by the median of all the records' measures over the
// median of its own record's (a run that only worked), and a change is
// reported only between those ranges: the same tool recorded on a loaded
// and on an idle machine compares clean, while a tool that got slower by
// more than the load explains still shows.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "line_template.h"
#include "observations.h"
#include "record_set.h"

namespace compare {

inline constexpr double kDurationRatio = 1.5;
inline constexpr std::chrono::milliseconds kDurationMargin{20};

struct Finding {
  enum class Kind {
    kChanged,     // old_value -> new_value
    kAdded,       // only the new side has it: new_value
    kRemoved,     // only the old side has it: old_value
    kLines,       // hunks of a text
    kDuration,    // old_value and new_value describe the medians
    kRunOnlyOld,  // the whole run
    kRunOnlyNew,
    kMissing,  // a record stopped before this point: old_value says which
    // The same on every record of one side, different between the records
    // of the other: old_value and new_value hold the stable value and the
    // values seen (" | " between them), or for a line a sample of each.
    kBecameVariable,
    kStoppedVarying,
  };
  Kind kind = Kind::kChanged;
  std::string case_name;
  std::size_t run = 0;  // 0: the case itself
  std::string command;  // the run's, as "kelo list"
  Key key{};
  std::string old_value;
  std::string new_value;
  std::vector<Hunk> hunks;
};

struct Comparison {
  std::vector<std::string> old_sources;
  std::vector<std::string> new_sources;
  // False when a side has fewer than two records: nothing can then be told
  // to be noise.
  bool noise_measured = true;
  // The suites that made the records, when they differ between the sides
  // (or within one): what a newer suite does differently shows as findings.
  std::vector<std::string> warnings;
  // How durations were judged: against each record's measure of the
  // machine's speed, or as measured when some record has none (then also a
  // warning). Said in the report's first lines.
  std::string durations;
  bool durations_scaled = false;
  std::size_t cases = 0;
  std::vector<Finding> findings;  // by case, then run, then key
};

Comparison compare_sides(const std::vector<RecordSet>& old_side,
                         const std::vector<RecordSet>& new_side);

// The name of a finding's kind in the JSON report: "changed", "added",
// "became_variable", ...
std::string_view kind_name(Finding::Kind kind);

// One line per finding, e.g. "list_case run 1 stderr text: +extra line",
// for tests and logs.
std::string summary_line(const Finding& finding);

}  // namespace compare
