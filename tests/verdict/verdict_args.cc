/*
 * Turns the command line into an Options and throws std::runtime_error when it is malformed.
 * parse_args takes the mode from the first argument, hands the rest to apply_options, and checks
 * which options must appear together only after that, since they may come in any order.
 * apply_options makes no such cross-checks, so options set through it alone are converted but not
 * compared with each other.
 */
#include "verdict_args.h"

#include <stdexcept>
#include <string_view>

namespace verdict {
namespace {

// Empty items are dropped: "a,,b," gives a and b, and an empty text gives an empty list.
std::vector<std::string> split_list(const std::string& text) {
  std::vector<std::string> items;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find(',', start), text.size());
    if (end > start) items.push_back(text.substr(start, end - start));
    // After the last item end is text.size(), so start becomes one more than that and the loop
    // ends.
    start = end + 1;
  }
  return items;
}

// Also reads --jobs and --output-bound, so the range of int caps those too.
int to_seconds(const std::string& text) {
  std::size_t used = 0;
  int value = 0;
  try {
    value = std::stoi(text, &used);
  } catch (const std::logic_error&) {
    used = 0;  // no number at all, or one out of range
  }
  // stoi stops quietly at the first non-digit: "12s" gives 12 with used at 2 against a size of 3,
  // and is refused here.
  if (used == 0 || used != text.size() || value <= 0) {
    throw std::runtime_error("not a positive number: " + text);
  }
  return value;
}

}  // namespace

void apply_options(Options& options, const std::vector<std::string>& args) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view flag = args[i];
    if (flag == "--outside" || flag == "--clean") {
      (flag == "--outside" ? options.outside : options.clean) = true;
      continue;
    }
    if (i + 1 >= args.size()) throw std::runtime_error("missing value after " + std::string(flag));
    // Advancing i keeps the value from being read as the next flag, even if it starts with "--". A
    // repeated option replaces the earlier value, lists included.
    const std::string& value = args[++i];
    if (flag == "--suite")
      options.suite = value;
    else if (flag == "--label")
      options.label = value;
    else if (flag == "--checks")
      options.checks = value;
    else if (flag == "--diagnoses")
      options.diagnoses = value;
    else if (flag == "--expect-fail")
      options.expect_fail = split_list(value);
    else if (flag == "--case-limit")
      options.case_limit_s = to_seconds(value);
    else if (flag == "--bound")
      options.bound_s = to_seconds(value);
    else if (flag == "--jobs")
      options.jobs = to_seconds(value);
    else if (flag == "--output-bound")
      options.output_bound = static_cast<std::size_t>(to_seconds(value));
    else if (flag == "--drop-to")
      options.drop_to = value;
    else if (flag == "--run-limit")
      options.run_limit_s = to_seconds(value);
    else if (flag == "--ceiling-diagnosis")
      options.ceiling_diagnosis = value;
    else if (flag == "--rows")
      options.rows = value;
    else if (flag == "--row")
      options.row = value;
    else if (flag == "--report")
      options.report = value;
    else if (flag == "--reports")
      options.reports = value;
    else if (flag == "--labels")
      options.labels = split_list(value);
    else
      throw std::runtime_error("unknown option " + std::string(flag));
  }
}

Options parse_args(int argc, char** argv) {
  if (argc < 2) throw std::runtime_error("usage: suite_verdict run|summary [options]");
  Options options;
  options.mode = argv[1];
  if (options.mode != "run" && options.mode != "summary") {
    throw std::runtime_error("unknown mode " + options.mode);
  }
  apply_options(options, std::vector<std::string>(argv + 2, argv + argc));
  if (options.checks.empty()) throw std::runtime_error("--checks is required");
  if (options.rows.empty() != options.row.empty()) {
    throw std::runtime_error("--rows and --row go together");
  }
  // A row can stand in for the label; a summary needs neither.
  if (options.mode == "run" &&
      (options.suite.empty() || (options.label.empty() && options.row.empty()))) {
    throw std::runtime_error("run needs --suite and --label");
  }
  return options;
}

}  // namespace verdict
