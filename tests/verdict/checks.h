// The catalogue of checks the scenario cases make on the tool, and how a
// case's failure message is traced back to the check that fired.
#pragma once

#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace verdict {

struct Check {
  std::string case_name;
  std::string id;
  // Every needle must occur in the failure message. Rows of one case stand
  // in the order the case makes its checks, so the first matching row is the
  // check that fired: two checks that share a message are told apart by an
  // extra needle that only one of them can produce.
  std::vector<std::string> needles;
};

// The parts of `text` between the `sep`s, empty ones included.
std::vector<std::string> split(std::string_view text, char sep);

// A line of a tab-separated table: its number (from 1) and its fields.
struct TableLine {
  int number = 0;
  std::vector<std::string> fields;
};

// The lines of a tab-separated table, blank lines and lines starting with
// '#' skipped.
std::vector<TableLine> read_table(std::istream& in);

// Reads tab-separated rows "case<TAB>check id<TAB>needle[|needle...]".
// Blank lines and lines starting with '#' are skipped. Throws
// std::runtime_error naming the line of a malformed row.
std::vector<Check> read_checks(std::istream& in);

// The id of the first check of `case_name` whose needles all occur in
// `message`, or nothing when none does.
std::optional<std::string> classify(const std::vector<Check>& checks, std::string_view case_name,
                                    std::string_view message);

}  // namespace verdict
