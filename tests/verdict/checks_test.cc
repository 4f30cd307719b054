/*
 * Tests the catalogue reader and the classifier together: one small catalogue is parsed from a
 * string and a table of messages is run against it, then a broken row is checked for the exact
 * error text.
 */
#include "checks.h"

#include <gtest/gtest.h>

#include <sstream>

namespace verdict {
namespace {

// The exec and spawn rows share their first needle, so only the second one separates them. The
// comment and the blank line must yield no check.
const char kCatalogue[] =
    "# comment\n"
    "\n"
    "case_a\texit\tExpected equality\n"
    "case_a\texec\tshould succeed|exec failed\n"
    "case_a\tspawn\tshould succeed|spawn failed\n"
    "case_b\tmarker\tmust contain 'X'\n";

TEST(ChecksTest, FirstMatchingRowOfTheCaseIsTheCheckThatFired) {
  std::istringstream in(kCatalogue);
  const std::vector<Check> checks = read_checks(in);
  // Six lines less the comment and the blank one leave four rows. A wrong count ends the test
  // here, before the table gives misleading failures.
  ASSERT_EQ(checks.size(), 4u);

  static const struct {
    const char* case_name;
    const char* message;
    const char* expected;  // nullptr: unclassified
  } kCases[] = {
      {"case_a", "f.cc:3\nExpected equality of these values", "exit"},
      {"case_a", "should succeed, stderr: trampoline exec failed: ENOENT", "exec"},
      {"case_a", "should succeed, stderr: trampoline spawn failed", "spawn"},
      // Both texts present: the earlier check in the case fired.
      {"case_a", "should succeed: exec failed, spawn failed", "exec"},
      // One needle alone is not enough.
      {"case_a", "should succeed, stderr: something else", nullptr},
      // Rows of another case never match.
      {"case_b", "Expected equality", nullptr},
      {"case_b", "stderr must contain 'X'; got: ", "marker"},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.message);
    const auto fired = classify(checks, row.case_name, row.message);
    if (row.expected == nullptr) {
      EXPECT_FALSE(fired.has_value());
    } else {
      EXPECT_EQ(fired, std::optional<std::string>(row.expected));
    }
  }
}

// The first row is well formed, so the error must say 2; a reader that did not count accepted rows
// would say 1.
TEST(ChecksTest, MalformedRowNamesItsLine) {
  std::istringstream in("case\tid\tneedle\ncase\tonly-two-fields\n");
  try {
    read_checks(in);
    FAIL() << "a row with two fields was accepted";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "checks line 2: expected case<TAB>id<TAB>needles");
  }
}

}  // namespace
}  // namespace verdict
