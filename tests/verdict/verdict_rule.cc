/*
 * Compares how the cases of a run ended with how they were expected to end. parse_expectations
 * turns the written items into expectations, and judge matches them to the results by name,
 * collecting one reason per mismatch. describe supplies the wording for endings, both in those
 * reasons and in the run's log.
 */
#include "verdict_rule.h"

#include <map>
#include <stdexcept>

namespace verdict {

std::vector<Expectation> parse_expectations(const std::vector<std::string>& items) {
  std::vector<Expectation> expected;
  for (const std::string& item : items) {
    const std::size_t colon = item.find(':');
    // Without a colon the count is npos, so the whole item becomes the name and timeout stays
    // false.
    Expectation expectation{item.substr(0, colon)};
    if (colon != std::string::npos) {
      // The whole rest after the first colon must match, so "a:" and "a:timeout:x" are both
      // refused.
      if (item.substr(colon + 1) != "timeout") {
        throw std::runtime_error("expected failure '" + item + "': the only ending is ':timeout'");
      }
      expectation.timeout = true;
    }
    expected.push_back(expectation);
  }
  return expected;
}

std::string describe(const CaseResult& result) {
  switch (result.ending) {
    case Ending::kPassed:
      return "passed";
    case Ending::kFailedCheck:
      return result.check.value_or("");
    case Ending::kUnclassified:
      return "unclassified";
    case Ending::kTimedOut:
      return "timed out";
    case Ending::kCrashed:
      return "suite crashed";
    case Ending::kNotStarted:
      return "suite not started";
  }
  // Reached only by a value outside the enumerators, since the switch returns for every one of
  // them.
  return "?";
}

Judgement judge(const std::vector<CaseResult>& results, const std::vector<Expectation>& expected) {
  Judgement judgement;
  // Keeps ok and reasons in step: a reason is never added without clearing ok.
  auto broken = [&](const std::string& reason) {
    judgement.ok = false;
    judgement.reasons.push_back(reason);
  };
  std::map<std::string, const Expectation*> wanted;
  // The map points into expected, which outlives it. When a name is listed twice, the later entry
  // wins.
  for (const Expectation& expectation : expected) wanted[expectation.name] = &expectation;

  for (const CaseResult& result : results) {
    const auto found = wanted.find(result.name);
    const Expectation* expectation = found == wanted.end() ? nullptr : found->second;
    // Matched names are taken out even if the case then breaks its expectation, so that only names
    // without a result remain for the last loop.
    if (found != wanted.end()) wanted.erase(found);
    if (result.ending == Ending::kPassed) {
      if (expectation != nullptr) broken("expected to fail but passed: " + result.name);
      continue;
    }
    if (expectation == nullptr) {
      broken("failed unexpectedly: " + result.name + " [" + describe(result) + "]");
      continue;
    }
    const bool timed_out = result.ending == Ending::kTimedOut;
    // A crash or a failed check does not stand in for the expected timeout.
    if (expectation->timeout) {
      if (!timed_out) {
        broken("expected to time out but " + describe(result) + ": " + result.name);
      }
      continue;
    }
    // Only failed cases expected to fail through a check get here; kPassed is listed just to
    // complete the enumerators.
    switch (result.ending) {
      case Ending::kFailedCheck:
        break;
      case Ending::kTimedOut:
        broken("timed out where a check was expected: " + result.name);
        break;
      case Ending::kUnclassified:
        broken("failed through no listed check: " + result.name);
        break;
      case Ending::kCrashed:
      case Ending::kNotStarted:
        broken(describe(result) + " where a check was expected: " + result.name);
        break;
      case Ending::kPassed:
        break;
    }
  }
  // Whatever is left was named but is no case of this suite: a misspelt
  // name would otherwise pass as a case that never fails.
  for (const auto& [name, expectation] : wanted) broken("not a case of this suite: " + name);
  return judgement;
}

}  // namespace verdict
