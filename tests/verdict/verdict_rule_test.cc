/*
 * Tests the judging rule on hand-made results, without running a suite. Expectations go through
 * parse_expectations rather than being built directly, so the written form and the rule are tested
 * together. The reasons are compared as whole lists, which pins down their wording, number and
 * order as well as the verdict.
 */
#include "verdict_rule.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace verdict {
namespace {

// Only a kFailedCheck result carries a check id, as in a real run; that id is what describe puts
// into the expected reasons below.
CaseResult ended(const char* name, Ending ending) {
  CaseResult result{name, ending, "message", std::nullopt};
  if (ending == Ending::kFailedCheck) result.check = "exit_code_0";
  return result;
}

// Pairs the ending of case "c" with an expectation, or with none, and states the one reason that
// must result. For example, kCrashed against "c:timeout" must give "expected to time out but suite
// crashed: c", because only a real timeout meets that expectation.
TEST(VerdictRuleTest, ExpectedCaseMustEndTheWayItsExpectationSays) {
  static const struct {
    const char* row;
    Ending ending;
    const char* expected;  // the expectation of case "c"; nullptr: not expected
    const char* reason;    // nullptr: as expected
  } kCases[] = {
      {"check where a check is expected", Ending::kFailedCheck, "c", nullptr},
      {"timeout where a timeout is expected", Ending::kTimedOut, "c:timeout", nullptr},
      {"passing case not expected", Ending::kPassed, nullptr, nullptr},
      {"listed case passes", Ending::kPassed, "c", "expected to fail but passed: c"},
      {"listed timeout passes", Ending::kPassed, "c:timeout", "expected to fail but passed: c"},
      {"timeout where a check is expected", Ending::kTimedOut, "c",
       "timed out where a check was expected: c"},
      {"unclassified failure", Ending::kUnclassified, "c", "failed through no listed check: c"},
      {"suite crash", Ending::kCrashed, "c", "suite crashed where a check was expected: c"},
      {"suite not started", Ending::kNotStarted, "c",
       "suite not started where a check was expected: c"},
      {"check where a timeout is expected", Ending::kFailedCheck, "c:timeout",
       "expected to time out but exit_code_0: c"},
      {"crash where a timeout is expected", Ending::kCrashed, "c:timeout",
       "expected to time out but suite crashed: c"},
      {"unlisted check failure", Ending::kFailedCheck, nullptr,
       "failed unexpectedly: c [exit_code_0]"},
      {"unlisted timeout", Ending::kTimedOut, nullptr, "failed unexpectedly: c [timed out]"},
  };
  for (const auto& row : kCases) {
    // Names the row in a failure message, since the rows share the same assertions.
    SCOPED_TRACE(row.row);
    std::vector<Expectation> expected;
    if (row.expected != nullptr) expected = parse_expectations({row.expected});
    const Judgement judgement =
        judge({ended("other", Ending::kPassed), ended("c", row.ending)}, expected);
    if (row.reason == nullptr) {
      EXPECT_TRUE(judgement.ok);
      EXPECT_TRUE(judgement.reasons.empty());
    } else {
      EXPECT_FALSE(judgement.ok);
      EXPECT_EQ(judgement.reasons, std::vector<std::string>{row.reason});
    }
  }
}

// Case "c" fails as expected and is matched, so the name without a result is the only thing left
// to report, and it alone must turn the verdict.
TEST(VerdictRuleTest, ExpectedNameThatIsNoCaseIsReported) {
  const Judgement judgement =
      judge({ended("c", Ending::kFailedCheck)}, parse_expectations({"c", "misspelt"}));
  EXPECT_FALSE(judgement.ok);
  EXPECT_EQ(judgement.reasons, std::vector<std::string>{"not a case of this suite: misspelt"});
}

// Judging goes on after the first mismatch: a passes though listed, b times out where a check was
// expected, and c fails without being listed.
TEST(VerdictRuleTest, EveryBrokenExpectationIsNamed) {
  const Judgement judgement = judge({ended("a", Ending::kPassed), ended("b", Ending::kTimedOut),
                                     ended("c", Ending::kFailedCheck)},
                                    parse_expectations({"a", "b"}));
  EXPECT_FALSE(judgement.ok);
  // The reasons follow the order of the results. The extra parentheses keep the macro from
  // splitting the list at its commas.
  EXPECT_EQ(judgement.reasons, (std::vector<std::string>{
                                   "expected to fail but passed: a",
                                   "timed out where a check was expected: b",
                                   "failed unexpectedly: c [exit_code_0]",
                               }));
}

TEST(VerdictRuleTest, OnlyTheTimeoutEndingIsAccepted) {
  const std::vector<Expectation> parsed = parse_expectations({"a", "b:timeout"});
  // Must stop the test on a wrong size, because the lines below index into the list.
  ASSERT_EQ(parsed.size(), 2u);
  EXPECT_EQ(parsed[0].name, "a");
  EXPECT_FALSE(parsed[0].timeout);
  EXPECT_EQ(parsed[1].name, "b");
  EXPECT_TRUE(parsed[1].timeout);
  EXPECT_THROW(parse_expectations({"a:crash"}), std::runtime_error);
  // A colon with nothing after it is an error, not another way to write plain "a".
  EXPECT_THROW(parse_expectations({"a:"}), std::runtime_error);
}

}  // namespace
}  // namespace verdict
