// The rule by which a run of the suite against a faulty tool is judged: the
// fault is caught only when exactly the expected cases fail, each of them
// through one of the listed checks. A case that merely ran out of time, or
// whose suite crashed, proves nothing about the checks; such an ending
// counts only where the expectation names it.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace verdict {

enum class Ending {
  kPassed,
  kFailedCheck,   // failed, traced to a listed check
  kUnclassified,  // failed through no listed check
  kTimedOut,      // still running at the case limit
  kCrashed,       // the suite died or left no report of the case
  kNotStarted,    // the suite could not be started
};

struct CaseResult {
  std::string name;
  Ending ending = Ending::kPassed;
  std::string message;  // the failure as the suite reported it, or why there is none
  std::optional<std::string> check;
};

struct Expectation {
  std::string name;
  bool timeout = false;  // this case's failure is running out of time
};

// Reads expected failures written "case" (fails through a listed check) or
// "case:timeout". Throws std::runtime_error on any other suffix.
std::vector<Expectation> parse_expectations(const std::vector<std::string>& items);

struct Judgement {
  bool ok = true;
  std::vector<std::string> reasons;  // one line per broken expectation
};

// Judges the results of every case of a run against the expectations.
Judgement judge(const std::vector<CaseResult>& results, const std::vector<Expectation>& expected);

// A short name for the ending of a failed case, for the run's log.
std::string describe(const CaseResult& result);

}  // namespace verdict
