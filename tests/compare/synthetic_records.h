// Small record sets built in memory, for the tests of kelo_compare: a run
// is described by the few fields a test changes, and written the way the
// suite writes it (tests/handoff_integration/record/run_line.h).
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "record_set.h"
#include "test_support/scratch_folder.h"

namespace compare::testing {

struct RunSpec {
  std::vector<std::string> args = {"list"};
  int exit = 0;
  // A run a signal ended: its number (then `exit` is not written) and the
  // words the suite writes as "exit_status".
  int signal = 0;
  std::string exit_status;
  std::string stdout_text;
  std::string stderr_text = "No online listeners.\n";
  double duration_ms = 5;
  std::vector<std::string> left_running;  // command lines
  // Entries of {home}, in listing order: a path ending in '/' is a folder,
  // any other a file with that content.
  std::vector<std::pair<std::string, std::string>> home = {
      {".zib/", ""}, {".zib/info.json", R"({"kelo_id":"a","pid":100,"state":"listener"})"}};
};

struct CaseSpec {
  std::vector<RunSpec> runs = {RunSpec{}};
  std::string outcome = "passed";
  std::string message;
  bool stopped = false;  // no outcome line: the suite was killed in the case
  // The measure of the machine's speed on the outcome line; none when 0.
  double machine_ms = 10;
};

// Case name -> case.
using RecordSpec = std::map<std::string, CaseSpec>;

nlohmann::ordered_json run_line(int number, const RunSpec& run);

// The text of a case's record file.
std::string case_file_text(const CaseSpec& spec);

RecordSet make_record_set(const std::string& source, const RecordSpec& spec);

// `count` records named <prefix>1, <prefix>2, ..., record i built by `make(i)`.
std::vector<RecordSet> make_side(const std::string& prefix, int count,
                                 const std::function<RecordSpec(int)>& make);

// Writes the records into `folder` as the suite would: <case>.jsonl each.
void write_record_folder(const std::filesystem::path& folder, const RecordSpec& spec);

using test_support::ScratchFolder;

}  // namespace compare::testing
