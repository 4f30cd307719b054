/*
 * Pins down how a hostile tool's table of rows, the run limit and the ceiling diagnoses turn into
 * the options and checks a verdict run uses. Most tests parse text held in memory; one writes the
 * table to a scratch folder, because apply_hostile_row opens the file that the options name. The
 * order follows run_command: a row first fills in the options, then apply_run_limit extends the
 * checks, and classify works on the extended list. Bad input is expected to arrive as
 * std::runtime_error with an exact message.
 */
#include "hostile_rows.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "test_support/scratch_folder.h"

namespace verdict {
namespace {

// What the name `scenario` stands for in an items column. Its order matters, since the expected
// failures are compared as vectors.
const std::vector<std::string> kScenario = {"a", "b", "c", "d"};

// Columns are separated by tabs, and a lone "-" leaves a column empty. An item with a leading "-"
// takes its cases out again, and it may name an earlier set: quiet_passes is b,c, so quiet_fails
// is a,b,c,d without b,c, which leaves a,d.
const char kRows[] =
    "# comment\n"
    "\n"
    "set\tquiet_passes\tb,c\n"
    "set\tquiet_fails\tscenario,-quiet_passes\n"
    "quiet\tquiet_fails\t30\t8\t-\n"
    "waits\tscenario,-c,d:timeout\t120\t20\t--run-limit 5\n"
    "cleans\tquiet_fails,quiet_fails,a\t30\t8\t--clean  --output-bound 1048576 --outside\n"
    "nothing\t-\t10\t1\t-\n";

// Each call reads from a fresh stream, so one text can be asked for several modes. Errors pass
// through to the caller, which the test of malformed files relies on.
HostileRow row_of(const std::string& text, const std::string& mode) {
  std::istringstream in(text);
  return read_hostile_row(in, mode, kScenario);
}

TEST(HostileRowsTest, ARowGivesItsCasesWithSetsWrittenOutAndItsOptions) {
  static const struct {
    const char* mode;
    // For waits, scenario gives a,b,c,d, "-c" leaves a,b,d, and "d:timeout" then replaces d in
    // place.
    std::vector<std::string> expect_fail;
    // The bound and jobs columns come first, as --bound and --jobs, followed by the words of the
    // extra column.
    std::vector<std::string> options;
  } kCases[] = {
      {"quiet", {"a", "d"}, {"--bound", "30", "--jobs", "8"}},
      // A case named again takes its later ending, where it stood.
      {"waits", {"a", "b", "d:timeout"}, {"--bound", "120", "--jobs", "20", "--run-limit", "5"}},
      // A case named twice stands once; runs of spaces separate as one.
      {"cleans",
       {"a", "d"},
       {"--bound", "30", "--jobs", "8", "--clean", "--output-bound", "1048576", "--outside"}},
      {"nothing", {}, {"--bound", "10", "--jobs", "1"}},
  };
  for (const auto& expected : kCases) {
    SCOPED_TRACE(expected.mode);
    const HostileRow row = row_of(kRows, expected.mode);
    EXPECT_EQ(row.mode, expected.mode);
    EXPECT_EQ(row.expect_fail, expected.expect_fail);
    EXPECT_EQ(row.options, expected.options);
  }
}

TEST(HostileRowsTest, TheRowsOptionsComeAfterTheCommandLines) {
  Options options;
  // The row does not name this option, so 45 must survive, while the 600 below has to give way to
  // the row's 30.
  options.case_limit_s = 45;
  options.bound_s = 600;
  apply_options(options, row_of(kRows, "cleans").options);
  EXPECT_EQ(options.case_limit_s, 45);
  EXPECT_EQ(options.bound_s, 30);
  EXPECT_EQ(options.jobs, 8);
  EXPECT_TRUE(options.clean);
  EXPECT_TRUE(options.outside);
  EXPECT_EQ(options.output_bound, 1048576u);
}

TEST(HostileRowsTest, TheRowsModeReachesTheSuiteAndNamesTheRun) {
  const test_support::ScratchFolder scratch("hostile_rows_test-");
  const std::filesystem::path file = scratch.path() / "rows.tsv";
  // The temporary stream is closed at the end of this statement, so the rows are on disk before
  // apply_hostile_row reads them.
  std::ofstream(file) << kRows;
  // Here `scenario` comes from the case names of the checks, so all four cases need a check for
  // quiet_fails to come out as a,d.
  std::istringstream checks_text("a\tx\tn\nb\tx\tn\nc\tx\tn\nd\tx\tn\n");
  const std::vector<Check> checks = read_checks(checks_text);
  using Variable = std::pair<std::string, std::string>;
  for (const std::string label : {"", "given"}) {
    SCOPED_TRACE(label);
    Options options;
    options.label = label;
    options.rows = file.string();
    options.row = "quiet";
    // The row replaces this list and does not add to it: b is gone from the result.
    options.expect_fail = {"b"};
    apply_hostile_row(options, checks);
    EXPECT_EQ(options.label, label.empty() ? "quiet" : label);
    EXPECT_EQ(options.expect_fail, (std::vector<std::string>{"a", "d"}));
    EXPECT_EQ(options.env, std::vector<Variable>{Variable("KELO_HOSTILE_MODE", "quiet")});
    EXPECT_EQ(options.jobs, 8);
  }
  Options without;
  apply_hostile_row(without, checks);
  EXPECT_TRUE(without.env.empty());
}

TEST(HostileRowsTest, ARowFailsWhenTheToolLeftNoMarkOfItsMode) {
  const test_support::ScratchFolder scratch("hostile_seen_test-");
  const std::filesystem::path& seen = scratch.path();
  Options options;
  // An empty answer means no fault. Without a row there is no mode to look for, so the empty
  // folder is no fault either.
  EXPECT_EQ(mode_not_seen(options, seen), "") << "not a row";
  options.rows = "rows.tsv";
  options.row = "quiet";
  // The text ends in a newline because run_command joins it to the other faults and prints them as
  // they are.
  EXPECT_EQ(mode_not_seen(options, seen),
            "the tool never ran in mode quiet: KELO_HOSTILE_MODE did not reach it\n");
  std::ofstream(seen / "other").flush();
  EXPECT_NE(mode_not_seen(options, seen), "") << "another mode's mark";
  // The mark is a file named after the mode. Opening the stream creates it, and its being empty
  // does not matter.
  std::ofstream(seen / "quiet").flush();
  EXPECT_EQ(mode_not_seen(options, seen), "");
}

TEST(HostileRowsTest, AMalformedFileNamesTheLineWhicheverRowIsAsked) {
  static const struct {
    const char* text;
    const char* error;
  } kCases[] = {
      {"quiet\ta\t30\t8\n", "rows line 1: expected mode<TAB>cases<TAB>bound<TAB>jobs<TAB>extra"},
      {"set\tx\n", "rows line 1: expected set<TAB>name<TAB>items"},
      {"set\tx\ta\nset\tx\tb\n", "rows line 2: x is defined twice"},
      {"set\tscenario\ta\n", "rows line 1: scenario is defined twice"},
      {"quiet\ta\t30\t8\t-\n#\nquiet\tb\t30\t8\t-\n",
       "rows line 3: mode quiet has a row on line 1 already"},
      {"other\ta,,b\t30\t8\t-\n", "rows line 1: an empty item in 'a,,b'"},
      // Another row's options are checked too.
      {"quiet\ta\t30\t8\t-\nother\ta\t30\t8\t--fast 1\n", "rows line 2: unknown option --fast"},
      {"quiet\ta\t30\t8\t-\nother\ta\tlong\t8\t-\n", "rows line 2: not a positive number: long"},
      {"quiet\ta\t30\t8\t-\nother\ta\t30\t8\t--output-bound\n",
       "rows line 2: missing value after --output-bound"},
      {"other\ta\t30\t8\t-\n", "no row for mode quiet"},
  };
  for (const auto& expected : kCases) {
    SCOPED_TRACE(expected.text);
    try {
      row_of(expected.text, "quiet");
      // Reached only when nothing was thrown; without it a malformed text that is accepted would
      // pass unnoticed.
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
      // Compares the characters; EXPECT_EQ on two C strings would compare their addresses.
      EXPECT_STREQ(e.what(), expected.error);
    }
  }
}

TEST(HostileRowsTest, ARunLimitSetsTheCeilingAndIsEveryCasesLastCheck) {
  std::istringstream in("a\texit\tExpected equality\nb\tmarker\tmust contain\na\tmarker\tgot: \n");
  std::vector<Check> checks = read_checks(in);
  Options options;
  apply_run_limit(options, checks, {});
  EXPECT_TRUE(options.env.empty());
  EXPECT_EQ(checks.size(), 3u) << "no limit, no check";

  options.run_limit_s = 5;
  apply_run_limit(options, checks, {});
  using Variable = std::pair<std::string, std::string>;
  EXPECT_EQ(options.env, std::vector<Variable>{Variable("KELO_SUITE_RUN_LIMIT", "5")});
  static const struct {
    const char* case_name;
    const char* message;
    // The check classify should return, or nothing when no check matches. "within 50 s" must not
    // count as a limit of 5, so the text looked for has to reach past the digit.
    std::optional<std::string> fired;
  } kCases[] = {
      {"a", "kelo did not exit within 5 s", "run_ceiling"},
      {"b", "kelo did not exit within 5 s", "run_ceiling"},
      // The case's own checks come first.
      {"a", "Expected equality; kelo did not exit within 5 s", "exit"},
      {"b", "kelo did not exit within 50 s", std::nullopt},
  };
  for (const auto& expected : kCases) {
    SCOPED_TRACE(expected.message);
    EXPECT_EQ(classify(checks, expected.case_name, expected.message), expected.fired);
  }
}

// A ceiling diagnosis belongs to no case, and a row that names one counts a
// run at the ceiling only when its message says what the diagnosis says:
// the same headline without a line of the diagnosis is through no listed
// check.
TEST(HostileRowsTest, ACeilingDiagnosisAddsItsNeedlesToTheCeilingCheck) {
  // Rows with run_ceiling in the case column are diagnoses. "|" separates needles that must all be
  // in the message, so sleeping needs both of its texts.
  std::istringstream in(
      "a\texit\tExpected equality\n"
      "run_ceiling\tsleeping\tkelo when it was ended: sleeping (pid |output not growing\n"
      "b\tmarker\tmust contain\n"
      "run_ceiling\tspinning\tstate R (running)\n");
  std::vector<Check> checks = read_checks(in);
  // Moves the two run_ceiling rows out of the four, leaving one check each for a and b.
  const std::vector<Check> diagnoses = take_ceiling_diagnoses(checks);
  // ASSERT stops the test here, as the next line indexes the first element.
  ASSERT_EQ(diagnoses.size(), 2u);
  EXPECT_EQ(diagnoses[0].id, "sleeping");
  ASSERT_EQ(checks.size(), 2u) << "the diagnoses are no cases";

  Options options;
  options.run_limit_s = 3;
  options.ceiling_diagnosis = "sleeping";
  apply_run_limit(options, checks, diagnoses);
  static const struct {
    const char* message;
    std::optional<std::string> fired;
  } kCases[] = {
      {"kelo did not exit within 3 s\nkelo when it was ended: sleeping (pid 7)\n"
       "output not growing: nothing written",
       "run_ceiling"},
      // Each line of the diagnosis taken out in turn.
      {"kelo did not exit within 3 s\noutput not growing: nothing written", std::nullopt},
      {"kelo did not exit within 3 s\nkelo when it was ended: sleeping (pid 7)", std::nullopt},
      // Another way of hanging is not this one.
      {"kelo did not exit within 3 s\nkelo when it was ended: spinning (pid 7, state R (running))",
       std::nullopt},
  };
  for (const auto& expected : kCases) {
    SCOPED_TRACE(expected.message);
    EXPECT_EQ(classify(checks, "a", expected.message), expected.fired);
    // The ceiling check is added for every case, so b must answer just as a does.
    EXPECT_EQ(classify(checks, "b", expected.message), expected.fired);
  }

  static const struct {
    int run_limit_s;
    const char* id;
    const char* error;
  } kRefused[] = {
      {3, "blocked_reading", "no ceiling diagnosis blocked_reading in the checks"},
      {0, "sleeping", "--ceiling-diagnosis needs --run-limit"},
  };
  for (const auto& refused : kRefused) {
    SCOPED_TRACE(refused.id);
    Options other;
    other.run_limit_s = refused.run_limit_s;
    other.ceiling_diagnosis = refused.id;
    // apply_run_limit changes the list it is given, so each refusal works on its own copy.
    std::vector<Check> more = checks;
    try {
      apply_run_limit(other, more, diagnoses);
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), refused.error);
    }
  }
}

}  // namespace
}  // namespace verdict
