// kelo_compare's command line:
//
//   kelo_compare [--markdown | --json] [--allow-one-record] OLD_DIR... -- NEW_DIR...
//
// Each DIR is the folder one run of the suite wrote its records to
// (KELO_SUITE_RECORD). Exit status: 0 nothing moved, 1 something moved or
// is missing, 2 the records could not be compared (the reason on stderr),
// among them a side of fewer than two records without --allow-one-record.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace compare {

inline constexpr int kNothingMoved = 0;
inline constexpr int kSomethingMoved = 1;
inline constexpr int kCannotCompare = 2;

// `args` without the program name.
int run_compare_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace compare
