// Command line of suite_verdict.
#pragma once

#include <string>
#include <vector>

namespace verdict {

struct Options {
  std::string mode;  // "run" or "summary"
  std::string suite;
  std::string label;
  std::string checks;
  std::vector<std::string> expect_fail;
  int case_limit_s = 120;
  int bound_s = 600;
  int jobs = 4;
  std::string report;
  std::string reports;              // summary: folder of reports
  std::vector<std::string> labels;  // summary: the runs that must be there
};

// Throws std::runtime_error on a malformed command line.
Options parse_args(int argc, char** argv);

}  // namespace verdict
