// Runs a handoff_integration suite built against one tool binary, case by
// case, and decides whether exactly the expected cases failed.
//
//   suite_verdict run --suite PATH --label NAME --checks FILE [--expect-fail a,b]
//                     [--case-limit SECONDS] [--bound SECONDS] [--jobs N] [--report FILE]
//                     [--outside] [--clean] [--output-bound BYTES] [--drop-to USER]
//   suite_verdict summary --checks FILE --reports DIR --labels a,b,...
//
// `run` gives every case its own process and its own time limit, so a tool
// that never ends fails the case that ran it ("timed out") instead of
// hanging the whole run. The first check that fired in each failed case is
// traced through the check catalogue and written to the report.
// The hostile-tool options (hostile_checks.h) add what a misbehaving tool
// must not get away with: --outside gives the tool a folder to plant links
// to, which must be unchanged afterwards; --clean requires an empty
// temporary folder, no process left for the runner to end and every failure
// through a listed check; --output-bound caps what the suite prints over all
// cases; --drop-to runs the suite as that user when the runner is root
// (exit code 77, skipped, when it cannot).
// `summary` reads the reports of a set of runs and says how many of them
// were caught and which checks were seen to fire.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "checks.h"
#include "hostile_checks.h"
#include "orphans.h"
#include "subprocess.h"
#include "verdict_args.h"

namespace verdict {
namespace {

// The exit code CTest is told means "skipped" (SKIP_RETURN_CODE).
constexpr int kSkipped = 77;

using Clock = std::chrono::steady_clock;

struct CaseResult {
  std::string name;
  bool passed = false;
  std::string message;  // the failure as the suite reported it
  std::optional<std::string> check;
  std::size_t output_bytes = 0;  // everything the suite printed for this case
};

// What every case of a run shares beyond the options.
struct RunSetting {
  std::vector<std::string> prefix;  // runs the suite as another user (drop_to)
  std::optional<std::filesystem::path> outside;
};

std::vector<std::string> list_cases(const std::string& suite) {
  suite::ProcessRequest request{suite, {"--gtest_list_tests"}, {}, std::chrono::seconds(60)};
  const suite::RunOutcome outcome = suite::run_process(request);
  const auto* run = std::get_if<suite::ToolRun>(&outcome);
  if (run == nullptr || run->exit_code != 0) {
    throw std::runtime_error("cannot list the cases of " + suite);
  }
  std::vector<std::string> names;
  std::istringstream lines(run->stdout_bytes);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("  ", 0) != 0) continue;
    std::string name = line.substr(2);
    name = name.substr(0, name.find(' '));
    if (!name.empty()) names.push_back(name);
  }
  return names;
}

// The first failure message in a GoogleTest JSON report, or empty.
std::string first_failure(const std::filesystem::path& report) {
  std::ifstream in(report);
  const nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
  if (doc.is_discarded()) return {};
  const auto groups = doc.find("testsuites");
  if (groups == doc.end() || !groups->is_array()) return {};
  for (const nlohmann::json& group : *groups) {
    const auto tests = group.find("testsuite");
    if (tests == group.end() || !tests->is_array()) continue;
    for (const nlohmann::json& test : *tests) {
      const auto failures = test.find("failures");
      if (failures == test.end() || !failures->is_array() || failures->empty()) continue;
      const nlohmann::json& failure = failures->front();
      const auto text = failure.find("failure");
      if (text != failure.end() && text->is_string()) return text->get<std::string>();
    }
  }
  return {};
}

CaseResult run_case(const Options& options, const RunSetting& setting, const std::string& name,
                    const std::filesystem::path& scratch, const std::vector<Check>& checks) {
  const std::filesystem::path report = scratch / (name + ".json");
  suite::ProcessRequest request;
  request.program = options.suite;
  request.args = {"--gtest_filter=*." + name, "--gtest_output=json:" + report.string()};
  if (!setting.prefix.empty()) {
    request.program = setting.prefix.front();
    std::vector<std::string> args(setting.prefix.begin() + 1, setting.prefix.end());
    args.push_back(options.suite);
    args.insert(args.end(), request.args.begin(), request.args.end());
    request.args = std::move(args);
  }
  if (setting.outside) {
    request.env_overrides.emplace_back(OutsideFolder::kVariable, setting.outside->string());
  }
  request.time_limit = std::chrono::seconds(options.case_limit_s);
  // A suite killed at the limit cannot remove its sandboxes; they go into
  // the scratch folder, which is removed after the run.
  request.env_overrides.emplace_back("TMPDIR", (scratch / "tmp").string());
  CaseResult result;
  result.name = name;
  const suite::RunOutcome outcome = suite::run_process(request);
  if (const auto* error = std::get_if<suite::StartError>(&outcome)) {
    result.message = "suite could not start: " + error->description;
    return result;
  }
  const auto& run = std::get<suite::ToolRun>(outcome);
  result.output_bytes = run.stdout_bytes.size() + run.stderr_bytes.size();
  if (run.stdout_cut || run.stderr_cut) result.output_bytes = SIZE_MAX;
  if (run.timed_out) {
    result.message = "timed out after " + std::to_string(options.case_limit_s) + " s";
    // The suite is gone; the tool it was waiting for may not be.
    end_orphans(options.suite.c_str());
    return result;
  }
  result.passed = run.exit_code == 0;
  if (!result.passed) {
    result.message = first_failure(report);
    if (result.message.empty()) {
      result.message = "suite ended with code " + std::to_string(run.exit_code) + " and no report";
    }
    result.check = classify(checks, name, result.message);
  }
  return result;
}

std::vector<Check> load_checks(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  return read_checks(in);
}

std::string first_line(const std::string& text) {
  // GoogleTest puts "file:line" first; the message starts on the next line.
  std::istringstream lines(text);
  std::string line;
  std::string last;
  for (int i = 0; i < 3 && std::getline(lines, line); ++i) {
    if (!line.empty() && line.find(".cc:") == std::string::npos && line != "Failed") return line;
    last = line;
  }
  return last;
}

// The checks of hostile_checks.h that the options ask for; what failed,
// one line each, or empty.
std::string hostile_checks(const Options& options, const std::vector<CaseResult>& results,
                           const std::filesystem::path& scratch,
                           const std::optional<OutsideFolder>& outside, int orphans_ended) {
  std::string faults;
  if (options.clean) {
    for (const std::string& name : entries_in(scratch / "tmp")) {
      faults += "left in the temporary folder: " + name + "\n";
    }
    if (orphans_ended > 0) {
      faults += std::to_string(orphans_ended) + " process(es) still running after their case\n";
    }
    for (const CaseResult& result : results) {
      if (!result.passed && !result.check) {
        faults += "failed without a message of its own: " + result.name + "\n";
      }
    }
  }
  if (outside) {
    if (const std::string changes = outside->changes(); !changes.empty()) {
      faults += "the folder outside the sandboxes changed:\n" + changes;
    }
  }
  if (options.output_bound > 0) {
    std::size_t total = 0;
    for (const CaseResult& result : results) {
      total = result.output_bytes > SIZE_MAX - total ? SIZE_MAX : total + result.output_bytes;
    }
    std::cout << "suite output: " << total << " bytes (bound " << options.output_bound << ")\n";
    if (total > options.output_bound) faults += "suite output over its bound\n";
  }
  return faults;
}

int run_command(const Options& options) {
  // A report left from an earlier run must not stand in for this one.
  if (!options.report.empty()) std::filesystem::remove(options.report);
  const std::vector<Check> checks = load_checks(options.checks);
  const std::vector<std::string> names = list_cases(options.suite);
  const std::filesystem::path scratch =
      std::filesystem::temp_directory_path() / ("kelo-verdict-" + options.label);
  std::filesystem::remove_all(scratch);
  std::filesystem::create_directories(scratch / "tmp");
  RunSetting setting;
  std::optional<OutsideFolder> outside;
  if (options.outside) setting.outside = outside.emplace(scratch / "outside").path();
  if (!options.drop_to.empty()) {
    std::string why_not;
    setting.prefix = drop_to(options.drop_to, {scratch, scratch / "tmp"}, why_not);
    if (!why_not.empty()) {
      std::cout << options.label << ": skipped: " << why_not << "\n";
      std::filesystem::remove_all(scratch);
      return kSkipped;
    }
  }

  adopt_orphans();
  const auto start = Clock::now();
  std::vector<CaseResult> results(names.size());
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> workers;
  for (int j = 0; j < options.jobs; ++j) {
    workers.emplace_back([&] {
      for (std::size_t i = next++; i < names.size(); i = next++) {
        results[i] = run_case(options, setting, names[i], scratch, checks);
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  const int ended = end_orphans(options.suite.c_str());
  if (ended > 0) std::cout << "ended " << ended << " process(es) the tool left running\n";
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  const std::string hostile_faults = hostile_checks(options, results, scratch, outside, ended);
  std::error_code ignored;
  std::filesystem::remove_all(scratch, ignored);

  std::set<std::string> failed;
  nlohmann::json fired = nlohmann::json::object();
  for (const CaseResult& result : results) {
    if (result.passed) continue;
    failed.insert(result.name);
    fired[result.name] = result.check.value_or("");
    std::cout << "FAIL " << result.name << " [" << result.check.value_or("unclassified")
              << "]: " << first_line(result.message) << "\n";
  }
  const std::set<std::string> expected(options.expect_fail.begin(), options.expect_fail.end());
  bool ok = failed == expected && hostile_faults.empty();
  std::cout << hostile_faults;
  for (const std::string& name : expected) {
    if (!failed.count(name)) std::cout << "expected to fail but passed: " << name << "\n";
  }
  for (const std::string& name : failed) {
    if (!expected.count(name)) std::cout << "failed unexpectedly: " << name << "\n";
  }
  if (elapsed > options.bound_s) {
    ok = false;
    std::cout << "run took " << elapsed << " s, over the bound of " << options.bound_s << " s\n";
  }
  std::printf("%s: %zu cases, %zu failed, %zu expected to fail, %.1f s: %s\n",
              options.label.c_str(), names.size(), failed.size(), expected.size(), elapsed,
              ok ? "as expected" : "NOT as expected");
  if (!options.report.empty()) {
    nlohmann::json report{{"label", options.label}, {"ok", ok},       {"failed", failed},
                          {"expected", expected},   {"fired", fired}, {"elapsed_s", elapsed}};
    std::ofstream(options.report) << report.dump(2) << "\n";
  }
  return ok ? 0 : 1;
}

int summary_command(const Options& options) {
  const std::vector<Check> checks = load_checks(options.checks);
  std::set<std::string> proven;
  int killed = 0;
  for (const std::string& label : options.labels) {
    std::ifstream in(std::filesystem::path(options.reports) / (label + ".json"));
    const nlohmann::json report = nlohmann::json::parse(in, nullptr, false);
    if (report.is_discarded()) {
      std::cout << "no report for " << label << "\n";
      continue;
    }
    const auto failed = report.find("failed");
    const bool caught = report.value("ok", false) && failed != report.end() && failed->is_array() &&
                        !failed->empty();
    if (caught) {
      ++killed;
    } else {
      std::cout << "not killed as expected: " << label << "\n";
    }
    const auto fired = report.find("fired");
    if (fired == report.end() || !fired->is_object()) continue;
    for (const auto& [name, check] : fired->items()) {
      if (check.is_string()) proven.insert(name + "/" + check.get<std::string>());
    }
  }
  int proven_count = 0;
  for (const Check& check : checks) {
    if (proven.count(check.case_name + "/" + check.id)) {
      ++proven_count;
    } else {
      std::cout << "never the first check to fail: " << check.case_name << " / " << check.id
                << "\n";
    }
  }
  std::printf("mutants killed: %d/%zu, checks proven: %d/%zu\n", killed, options.labels.size(),
              proven_count, checks.size());
  return killed == static_cast<int>(options.labels.size()) &&
                 proven_count == static_cast<int>(checks.size())
             ? 0
             : 1;
}

}  // namespace
}  // namespace verdict

int main(int argc, char** argv) {
  try {
    const verdict::Options options = verdict::parse_args(argc, argv);
    return options.mode == "summary" ? verdict::summary_command(options)
                                     : verdict::run_command(options);
  } catch (const std::exception& e) {
    std::cerr << "suite_verdict: " << e.what() << "\n";
    return 2;
  }
}
