#include "diagnoses.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

namespace verdict {
namespace {

TEST(DiagnosesTest, EachRowOfTheBuildMustBeInItsCasesFirstFailure) {
  std::istringstream in(
      "# build, case, needles\n"
      "hint_on_stdout\tcase_a\tfound on standard output|line 1: 'hint'\n"
      "hint_on_stdout\tcase_b\texit 0<nl>the case set up:\n"
      "other_build\tcase_a\tnever looked at\n");
  const std::vector<Diagnosis> diagnoses = read_diagnoses(in);
  ASSERT_EQ(diagnoses.size(), 3u);

  static const struct {
    const char* name;
    Ending a_ending;
    const char* a_message;
    Ending b_ending;
    const char* b_message;
    std::vector<std::string> missing;
  } kCases[] = {
      {"both there",
       Ending::kFailedCheck,
       "expected hint, got: \nfound on standard output, not standard error, line 1: 'hint'",
       Ending::kUnclassified,
       "exit 0\nthe case set up:\n  - x",
       {}},
      {"lines taken out, or not right under each other",
       Ending::kFailedCheck,
       "expected hint, got: \nline 1: 'hint'",
       Ending::kFailedCheck,
       "exit 0\nstandard error: empty\nthe case set up:",
       {"diagnosis missing from case_a: found on standard output",
        "diagnosis missing from case_b: exit 0<nl>the case set up:"}},
      {"a case that passed has nothing to show",
       Ending::kFailedCheck,
       "found on standard output, line 1: 'hint'",
       Ending::kPassed,
       "",
       {"no failure to diagnose: case_b"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::vector<CaseResult> results = {{"case_a", c.a_ending, c.a_message, std::nullopt},
                                             {"case_b", c.b_ending, c.b_message, std::nullopt}};
    EXPECT_EQ(missing_diagnoses(diagnoses, "hint_on_stdout", results), c.missing);
  }
  EXPECT_EQ(missing_diagnoses(diagnoses, "other_build", {}),
            std::vector<std::string>{"no failure to diagnose: case_a"});
}

TEST(DiagnosesTest, AMalformedRowNamesItsLine) {
  std::istringstream in("# header\nbuild\tcase\n");
  try {
    read_diagnoses(in);
    FAIL() << "no error for a row of two fields";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "diagnoses line 2: expected build<TAB>case<TAB>needles");
  }
}

}  // namespace
}  // namespace verdict
