// Command line of suite_verdict.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace verdict {

struct Options {
  std::string mode;  // "run" or "summary"
  std::string suite;
  std::string label;
  std::string checks;
  std::string diagnoses;  // --diagnoses FILE: what the label's failures must say (diagnoses.h)
  std::vector<std::string> expect_fail;
  int case_limit_s = 120;
  int bound_s = 600;
  int jobs = 4;
  std::string report;
  // Hostile-tool checks (hostile_checks.h), all off by default.
  bool outside = false;          // --outside: a folder for the tool to link to, unchanged after
  bool clean = false;            // --clean: nothing left in the temporary folder or running,
                                 // every failure through a listed check
  std::size_t output_bound = 0;  // --output-bound BYTES: the suite's whole output; 0: none
  std::string drop_to;           // --drop-to USER: run the suite as USER when root
  int run_limit_s = 0;           // --run-limit SECONDS: the suite's run ceiling; 0: its own
  // --ceiling-diagnosis ID: what a run at the ceiling must say (hostile_rows.h)
  std::string ceiling_diagnosis;
  // A hostile row (hostile_rows.h): --rows FILE and --row MODE.
  std::string rows;
  std::string row;
  // Set on every suite the run starts, on top of the inherited environment.
  std::vector<std::pair<std::string, std::string>> env;
  std::string reports;              // summary: folder of reports
  std::vector<std::string> labels;  // summary: the runs that must be there
};

// Throws std::runtime_error on a malformed command line.
Options parse_args(int argc, char** argv);

// Sets what the options `args` say on `options`, the mode excluded (a
// hostile row's options). Throws std::runtime_error on a malformed one.
void apply_options(Options& options, const std::vector<std::string>& args);

}  // namespace verdict
