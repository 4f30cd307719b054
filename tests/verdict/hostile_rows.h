// The hostile rows: each row is a mode of the one hostile tool, run against
// the one suite built on it, with what that run must show. The runner sets
// the mode on every suite it starts (KELO_HOSTILE_MODE), and the tool and
// its copies inherit it.
//
// Tab-separated, blank lines and lines starting with '#' skipped:
//   set<TAB>name<TAB>items                  a named set of cases
//   mode<TAB>cases<TAB>bound<TAB>jobs<TAB>extra
// where cases are the cases expected to fail, bound the seconds the whole
// run may take, jobs the cases run at once, and extra further options of
// suite_verdict separated by spaces ("-": none). Cases and a set's items
// are comma-separated; an item is a case ("case" or "case:timeout", as
// --expect-fail takes them), a set defined above it, "scenario" (every
// case the checks name), or any of those after '-', which takes it out of
// what the items before it gave. "-" alone is no case.
#pragma once

#include <filesystem>
#include <istream>
#include <string>
#include <utility>
#include <vector>

#include "checks.h"
#include "verdict_args.h"

namespace verdict {

inline constexpr const char* kHostileModeVariable = "KELO_HOSTILE_MODE";
// The folder where the tool marks that its mode reached it.
inline constexpr const char* kHostileSeenVariable = "KELO_HOSTILE_SEEN";

struct HostileRow {
  std::string mode;
  std::vector<std::string> expect_fail;  // sets written out, in order
  std::vector<std::string> options;      // --bound, --jobs and the extra ones
};

// The row of `mode`, every line of `in` checked. `scenario` is the set of
// that name. Throws std::runtime_error naming the line of a malformed one,
// or when no row, or more than one, is `mode`'s.
HostileRow read_hostile_row(std::istream& in, const std::string& mode,
                            const std::vector<std::string>& scenario);

// Applies the row that --rows and --row name to `options`: its expected
// failures, its options (which come after the command line's), its mode
// in the suite's environment, and its mode as the label when none is
// given. Does nothing without --rows.
void apply_hostile_row(Options& options, const std::vector<Check>& checks);

// Of a row's run, whose suites were given `seen` as KELO_HOSTILE_SEEN: a
// line saying the mode never reached the tool when the tool left no mark
// of it there, or empty. A tool without its mode fails cases too, and for
// some rows the very cases expected, so the row would pass on a
// misbehaviour nobody saw.
std::string mode_not_seen(const Options& options, const std::filesystem::path& seen);

// The case column of a ceiling diagnosis in the checks: what the failure
// of a run that met the run ceiling must say about a tool that hung one way
// (blocked reading, waiting for a child, spinning...), its id the way.
inline constexpr const char* kCeilingDiagnosisCase = "run_ceiling";

// The ceiling diagnoses of `checks`, taken out of it: they are no check of
// a case.
std::vector<Check> take_ceiling_diagnoses(std::vector<Check>& checks);

// With --run-limit N: the suite's ceiling on runs without a time limit of
// their own set to N s (KELO_SUITE_RUN_LIMIT), and a last check for every
// case in `checks` that its run met it ("kelo did not exit within N s"),
// since that message belongs to no check of any case. With
// --ceiling-diagnosis ID that check also needs the needles of the
// diagnosis of that id in `diagnoses`, so a failure that no longer says
// how the tool hung is through no listed check. Throws std::runtime_error
// for an id with no diagnosis, or a diagnosis without a run limit.
void apply_run_limit(Options& options, std::vector<Check>& checks,
                     const std::vector<Check>& diagnoses);

}  // namespace verdict
