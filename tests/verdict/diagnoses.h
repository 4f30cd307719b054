// What the first failure of a case must say about the fault, for each
// faulty build: the rows of the diagnosis table, and the check that a run's
// failures carry them. A case can fail through the right check and still
// leave its maintainer guessing; these rows pin the lines that name the
// fault (where the text is instead, the line of a forbidden one, the
// streams' last lines, what the case set up).
//
// Tab-separated, blank lines and lines starting with '#' skipped:
//   build<TAB>case<TAB>needle[|needle...]
// where build is a run's label (a mutant's name, a hostile tool's mode)
// and every needle must occur in that case's first failure message; in a
// needle, <nl> stands for a line break, to pin one line right under another.
#pragma once

#include <istream>
#include <string>
#include <vector>

#include "verdict_rule.h"

namespace verdict {

struct Diagnosis {
  std::string build;
  std::string case_name;
  std::vector<std::string> needles;
};

// The rows of `in`, all of them checked for their shape. Throws
// std::runtime_error naming the line of a malformed one.
std::vector<Diagnosis> read_diagnoses(std::istream& in);

// One line for each row of `build` that the results do not bear out: its
// case did not fail, or its message lacks a needle.
std::vector<std::string> missing_diagnoses(const std::vector<Diagnosis>& diagnoses,
                                           const std::string& build,
                                           const std::vector<CaseResult>& results);

}  // namespace verdict
