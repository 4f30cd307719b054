// Runs a handoff_integration suite built against one tool binary, case by
// case, and decides whether exactly the expected cases failed, each through
// one of the listed checks.
//
//   suite_verdict run --suite PATH --label NAME --checks FILE [--expect-fail a,b:timeout]
//                     [--case-limit SECONDS] [--bound SECONDS] [--jobs N] [--report FILE]
//                     [--outside] [--clean] [--output-bound BYTES] [--drop-to USER]
//                     [--run-limit SECONDS [--ceiling-diagnosis ID]] [--rows FILE --row MODE]
//                     [--diagnoses FILE]
//   suite_verdict summary --checks FILE --reports DIR --labels a,b,...
//
// `run` gives every case its own process and its own time limit, so a tool
// that never ends fails the case that ran it ("timed out") instead of
// hanging the whole run. The first check that fired in each failed case is
// traced through the check catalogue and written to the report. An expected
// case must fail through a listed check; one written "case:timeout" must
// instead run out of time (see verdict_rule.h).
// The hostile-tool options (hostile_checks.h) add what a misbehaving tool
// must not get away with: --outside gives the tool a folder to plant links
// to, which must be unchanged afterwards; --clean requires an empty
// temporary folder, no process left for the runner to end and every failure
// through a listed check; --output-bound caps what the suite prints over all
// cases; --drop-to runs the suite as that user when the runner is root
// (exit code 77, skipped, when it cannot); --run-limit sets the suite's
// ceiling on runs without a time limit and counts a run that met it as a
// check of every case, one whose message must also hold the needles of the
// ceiling diagnosis --ceiling-diagnosis names (hostile_rows.h). --rows and
// --row take the expected failures and these options from a hostile tool's
// row, set its mode on the suites and require the tool to have marked that
// it ran in it (hostile_rows.h). --diagnoses names the table of what the
// first failure of a case must say for the run's label (diagnoses.h); a row
// it does not bear out is a reason the run is not as expected.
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

#include "canary.h"
#include "case_end/remove_tree.h"
#include "checks.h"
#include "diagnoses.h"
#include "hostile_checks.h"
#include "hostile_rows.h"
#include "options/suite_options.h"
#include "process/subprocess.h"
#include "suite_processes.h"
#include "verdict_args.h"
#include "verdict_rule.h"

namespace verdict {
namespace {

// The exit code CTest is told means "skipped" (SKIP_RETURN_CODE).
constexpr int kSkipped = 77;

using Clock = std::chrono::steady_clock;

// What every case of a run shares beyond the options.
struct RunSetting {
  std::vector<std::string> prefix;  // runs the suite as another user (drop_to)
  std::optional<std::filesystem::path> outside;
};

// A case's result and how much its suite printed.
struct CaseRun {
  CaseResult result;
  std::size_t output_bytes = 0;
};

// Runs before any worker starts, so the driver's process layer may collect
// its own child here.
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

// The last `count` bytes of a file, for a suite that ended without a report.
std::string tail_of(const std::filesystem::path& path, std::size_t count) {
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return text.size() <= count ? text : text.substr(text.size() - count);
}

CaseResult run_case(SuiteProcesses& processes, const Options& options, const RunSetting& setting,
                    const std::string& name, const std::filesystem::path& scratch,
                    const std::vector<Check>& checks) {
  const std::filesystem::path report = scratch / (name + ".json");
  SuiteRequest request;
  request.program = options.suite;
  request.args = {"--gtest_filter=*." + name, "--gtest_output=json:" + report.string()};
  if (!setting.prefix.empty()) {
    request.program = setting.prefix.front();
    std::vector<std::string> args(setting.prefix.begin() + 1, setting.prefix.end());
    args.push_back(options.suite);
    args.insert(args.end(), request.args.begin(), request.args.end());
    request.args = std::move(args);
  }
  request.env_overrides = options.env;
  if (setting.outside) {
    request.env_overrides.emplace_back(OutsideFolder::kVariable, setting.outside->string());
  }
  request.time_limit = std::chrono::seconds(options.case_limit_s);
  request.output = scratch / (name + ".log");
  // A suite killed at the limit cannot remove its sandboxes; they go into
  // the scratch folder, which is removed after the run.
  request.env_overrides.emplace_back("TMPDIR", (scratch / "tmp").string());
  CaseResult result;
  result.name = name;
  const SuiteEnd end = processes.run(request);
  if (end.start_error) {
    result.ending = Ending::kNotStarted;
    result.message = "suite could not start: " + *end.start_error;
    return result;
  }
  if (end.timed_out) {
    result.ending = Ending::kTimedOut;
    result.message = "timed out after " + std::to_string(options.case_limit_s) + " s";
    return result;
  }
  if (end.exit_code == 0) return result;
  result.message = first_failure(report);
  if (result.message.empty() || end.exit_code != 1) {
    // GoogleTest ends with 1 when a case failed; anything else means the
    // suite itself broke down, whatever the report says.
    result.ending = Ending::kCrashed;
    result.message = "suite ended with code " + suite::exit_report(end.exit_code).code +
                     (result.message.empty() ? " and no report" : "") + "; its last output:\n" +
                     tail_of(request.output, 400);
    return result;
  }
  result.check = classify(checks, name, result.message);
  result.ending = result.check ? Ending::kFailedCheck : Ending::kUnclassified;
  return result;
}

// A folder removed when the run ends, however it ends.
class Scratch {
 public:
  // The suites' tools may leave folders without permissions or planted
  // links in it: removal goes through the suite's own remove_tree, and what
  // it cannot remove is said, not ignored.
  explicit Scratch(std::filesystem::path path) : path_(std::move(path)) {
    remove();
    std::filesystem::create_directories(path_ / "tmp");
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  ~Scratch() { remove(); }
  const std::filesystem::path& path() const { return path_; }

 private:
  void remove() const {
    if (const std::string error = suite::remove_tree(path_); !error.empty()) {
      std::cerr << "suite_verdict: scratch folder not removed: " << error << "\n";
    }
  }

  std::filesystem::path path_;
};

// The checks of hostile_checks.h that the options ask for; what failed,
// one line each, or empty.
std::string hostile_checks(const Options& options, const std::vector<CaseRun>& runs,
                           const std::filesystem::path& scratch,
                           const std::optional<OutsideFolder>& outside, int orphans_ended) {
  std::string faults;
  if (options.clean) {
    faults += canary::tmp_check(scratch / "tmp");
    if (orphans_ended > 0) {
      faults += std::to_string(orphans_ended) + " process(es) still running after their case\n";
    }
    for (const CaseRun& run : runs) {
      if (run.result.ending != Ending::kPassed && !run.result.check) {
        faults += "failed without a message of its own: " + run.result.name + "\n";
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
    for (const CaseRun& run : runs) {
      total = run.output_bytes > SIZE_MAX - total ? SIZE_MAX : total + run.output_bytes;
    }
    std::cout << "suite output: " << total << " bytes (bound " << options.output_bound << ")\n";
    if (total > options.output_bound) faults += "suite output over its bound\n";
  }
  return faults;
}

// The checks of the cases; the ceiling diagnoses, which belong to no case,
// go to `diagnoses`.
std::vector<Check> load_checks(const std::string& path, std::vector<Check>& diagnoses) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::vector<Check> checks = read_checks(in);
  diagnoses = take_ceiling_diagnoses(checks);
  return checks;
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

int run_command(Options options) {
  // A report left from an earlier run must not stand in for this one.
  if (!options.report.empty()) std::filesystem::remove(options.report);
  std::vector<Check> diagnoses;
  std::vector<Check> checks = load_checks(options.checks, diagnoses);
  apply_hostile_row(options, checks);
  apply_run_limit(options, checks, diagnoses);
  const std::vector<Expectation> expected = parse_expectations(options.expect_fail);
  const std::vector<std::string> names = list_cases(options.suite);

  std::vector<CaseRun> runs(names.size());
  double elapsed = 0;
  std::string hostile_faults;
  {
    // Declared first, removed last: the processes are all gone before the
    // folder they may write into is removed.
    // Named after the run and this process: runs of the same label from two
    // build trees must not share it.
    const Scratch scratch(
        std::filesystem::temp_directory_path() /
        ("kelo-verdict-" + options.label + "-" + std::to_string(suite::current_process_id())));
    RunSetting setting;
    std::optional<OutsideFolder> outside;
    if (options.outside) setting.outside = outside.emplace(scratch.path() / "outside").path();
    const std::filesystem::path seen = scratch.path() / "seen";
    std::filesystem::create_directory(seen);
    if (!options.rows.empty()) {
      options.env.emplace_back(kHostileSeenVariable, seen.string());
      // The tool's word that its mode reached it lies outside its sandboxes.
      options.env.emplace_back(suite::kWritableVariable, seen.string());
    }
    if (!options.drop_to.empty()) {
      std::string why_not;
      setting.prefix =
          drop_to(options.drop_to, {scratch.path(), scratch.path() / "tmp", seen}, why_not);
      if (!why_not.empty()) {
        std::cout << options.label << ": skipped: " << why_not << "\n";
        return kSkipped;
      }
    }
    SuiteProcesses processes;
    const auto start = Clock::now();
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    for (int j = 0; j < options.jobs; ++j) {
      workers.emplace_back([&] {
        for (std::size_t i = next++; i < names.size(); i = next++) {
          CaseResult& result = runs[i].result;
          try {
            result = run_case(processes, options, setting, names[i], scratch.path(), checks);
          } catch (const std::exception& e) {
            result = {names[i], Ending::kCrashed, std::string("verdict runner: ") + e.what(),
                      std::nullopt};
          }
          std::error_code unknown;
          const auto size =
              std::filesystem::file_size(scratch.path() / (names[i] + ".log"), unknown);
          runs[i].output_bytes = unknown ? 0 : static_cast<std::size_t>(size);
        }
      });
    }
    for (std::thread& worker : workers) worker.join();
    const int ended = processes.end_leftovers();
    if (ended > 0) std::cout << "ended " << ended << " process(es) the tool left running\n";
    elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    hostile_faults = hostile_checks(options, runs, scratch.path(), outside, ended) +
                     mode_not_seen(options, seen);
  }
  std::vector<CaseResult> results;
  for (const CaseRun& run : runs) results.push_back(run.result);

  std::set<std::string> failed;
  nlohmann::json fired = nlohmann::json::object();
  for (const CaseResult& result : results) {
    if (result.ending == Ending::kPassed) continue;
    failed.insert(result.name);
    fired[result.name] = result.check.value_or("");
    std::cout << "FAIL " << result.name << " [" << describe(result)
              << "]: " << first_line(result.message) << "\n";
  }
  Judgement judgement = judge(results, expected);
  if (!options.diagnoses.empty()) {
    std::ifstream in(options.diagnoses);
    if (!in) throw std::runtime_error("cannot read " + options.diagnoses);
    for (std::string& missing : missing_diagnoses(read_diagnoses(in), options.label, results)) {
      judgement.ok = false;
      judgement.reasons.push_back(std::move(missing));
    }
  }
  if (elapsed > options.bound_s) {
    judgement.ok = false;
    judgement.reasons.push_back("run took " + std::to_string(elapsed) + " s, over the bound of " +
                                std::to_string(options.bound_s) + " s");
  }
  if (!hostile_faults.empty()) judgement.ok = false;
  std::cout << hostile_faults;
  for (const std::string& reason : judgement.reasons) std::cout << reason << "\n";
  std::printf("%s: %zu cases, %zu failed, %zu expected to fail, %.1f s: %s\n",
              options.label.c_str(), names.size(), failed.size(), expected.size(), elapsed,
              judgement.ok ? "as expected" : "NOT as expected");
  if (!options.report.empty()) {
    nlohmann::json report{{"label", options.label}, {"ok", judgement.ok},
                          {"failed", failed},       {"expected", options.expect_fail},
                          {"fired", fired},         {"reasons", judgement.reasons},
                          {"elapsed_s", elapsed}};
    std::ofstream(options.report) << report.dump(2) << "\n";
  }
  return judgement.ok ? 0 : 1;
}

int summary_command(const Options& options) {
  std::vector<Check> diagnoses;
  const std::vector<Check> checks = load_checks(options.checks, diagnoses);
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
