// Reading the records of one suite run: a folder of <case>.jsonl files as
// the suite writes them with KELO_SUITE_RECORD set.
#pragma once

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace compare {

// A folder or file that cannot be compared, with the reason.
class RecordError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct CaseRecord {
  std::vector<nlohmann::ordered_json> runs;  // run 1 first
  // Absent when the suite stopped before the case ended.
  std::optional<nlohmann::ordered_json> outcome;
};

struct RecordSet {
  std::string source;  // the folder as given
  std::map<std::string, CaseRecord> cases;
};

// The lines of one case's file. A last line that is cut off (no line break,
// not valid JSON) is what a suite killed while writing leaves, and is
// dropped; any other line that is not a run or an outcome in its place is
// an error naming `where` and the line number.
CaseRecord parse_case_lines(std::string_view text, const std::string& where);

// Every <case>.jsonl in `folder`. A folder with none is an error: it is
// not a record of a suite run.
RecordSet read_record_set(const std::filesystem::path& folder);

}  // namespace compare
