// kelo_compare's command line and exit status, on record folders written
// to disk.
#include "compare_cli.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "report.h"
#include "synthetic_records.h"

namespace compare {
namespace {

using testing::CaseSpec;
using testing::RecordSpec;

struct Result {
  int status;
  std::string out;
  std::string err;
};

// Collects stdout and stderr in separate string streams, so a test can tell the report from the
// error text and nothing reaches the terminal.
Result run(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int status = run_compare_command(args, out, err);
  return {status, out.str(), err.str()};
}

// Googletest builds a new fixture object for each test, so every test has a scratch_ of its own
// and folder names need to differ only within one test: asking side() for the same name twice
// would write to the same paths again.
class CompareCliTest : public ::testing::Test {
 protected:
  // Writes `count` record folders named <name>1... and returns their paths.
  std::vector<std::string> side(const std::string& name, int count, const RecordSpec& spec) {
    std::vector<std::string> folders;
    // Counts from 1, so side("old", 2, spec) gives old1 and old2. Both hold the same spec: the
    // records of a side agree with each other, and a difference between two sides is then a change
    // and not noise.
    for (int i = 1; i <= count; ++i) {
      folders.push_back((scratch_.path() / (name + std::to_string(i))).string());
      testing::write_record_folder(folders.back(), spec);
    }
    return folders;
  }

  // Takes the old folders by value because that copy is extended and returned. {a, b} and {c}
  // become a b -- c. An option can ride in front of the old folders, as the --colour row below
  // does.
  static std::vector<std::string> args(std::vector<std::string> old_dirs,
                                       const std::vector<std::string>& new_dirs) {
    old_dirs.push_back("--");
    old_dirs.insert(old_dirs.end(), new_dirs.begin(), new_dirs.end());
    return old_dirs;
  }

  // Describes a record folder with the single case list_case, whose first run wrote `text` to
  // stderr. Everything else keeps the defaults of CaseSpec, so two such specs differ in stderr
  // alone.
  static RecordSpec with_stderr(const std::string& text) {
    CaseSpec spec;
    spec.runs[0].stderr_text = text;
    return {{"list_case", spec}};
  }

  testing::ScratchFolder scratch_;
};

TEST_F(CompareCliTest, NothingMovedExitsZero) {
  // Two records a side is the smallest comparison that runs without --allow-one-record.
  const Result r =
      run(args(side("old", 2, with_stderr("hint\n")), side("new", 2, with_stderr("hint\n"))));
  EXPECT_EQ(r.status, kNothingMoved) << r.err;
  // The newlines on both sides make this match a whole line, not a phrase inside a longer
  // sentence.
  EXPECT_NE(r.out.find("\nnothing moved\n"), std::string::npos) << r.out;
}

TEST_F(CompareCliTest, AnAddedLineExitsOneAndIsShownAsADiff) {
  const std::vector<std::string> a = side("old", 2, with_stderr("hint\n"));
  const std::vector<std::string> b = side("new", 2, with_stderr("hint\nextra\n"));
  const Result plain = run(args(a, b));
  EXPECT_EQ(plain.status, kSomethingMoved) << plain.err;
  EXPECT_NE(plain.out.find("case list_case\n  run 1: kelo list\n    stderr:\n      @@ -1 +1,2 @@\n"
                           "       hint\n      +extra\n"),
            std::string::npos)
      << plain.out;
  std::vector<std::string> markdown_args = args(a, b);
  // Options go in front of the folders; at the end they would stand after "--", among the new
  // side's folders.
  markdown_args.insert(markdown_args.begin(), "--markdown");
  const Result markdown = run(markdown_args);
  EXPECT_EQ(markdown.status, kSomethingMoved);
  EXPECT_NE(markdown.out.find("### `list_case`"), std::string::npos) << markdown.out;
  EXPECT_NE(markdown.out.find("```diff\n"), std::string::npos) << markdown.out;
}

TEST_F(CompareCliTest, SaysWhyItCannotCompare) {
  // Two sound records, so that a row below which uses them fails for the reason it names and not
  // for a side that is too small.
  const std::vector<std::string> good = side("good", 2, with_stderr("hint\n"));
  const std::string broken = (scratch_.path() / "broken").string();
  testing::write_record_folder(broken, with_stderr("hint\n"));
  std::ofstream(scratch_.path() / "broken" / "bad.jsonl") << "{oops\n{}\n";
  // Valid JSON of the wrong type once made the comparison abort.
  const std::string typed = (scratch_.path() / "typed").string();
  testing::write_record_folder(typed, with_stderr("hint\n"));
  nlohmann::ordered_json line = testing::run_line(1, {});
  line["killed_at_limit"] = 0;
  std::ofstream(scratch_.path() / "typed" / "list_case.jsonl") << line.dump() << "\n";
  struct Row {
    std::vector<std::string> args;
    std::string reason;
  };
  // The first two rows reach the same reason by different ways: one has no "--" at all, the other
  // has it with nothing behind it. The broken folders stand next to good[0] so that their side
  // still counts two records.
  const Row rows[] = {
      {good, "give the new build's record folders after --"},
      {args(good, {}), "give the new build's record folders after --"},
      {args({}, good), "OLD_DIR is required"},
      {args(good, {good[0], (scratch_.path() / "nowhere").string()}), "nowhere: not a folder"},
      {args(good, {good[0], broken}), "bad.jsonl:1: not a JSON line"},
      {args(good, {good[0], typed}),
       "list_case.jsonl:1: field killed_at_limit is 0, expected true or false"},
      {args(good, {good[0]}), "the new side has one record"},
      {args({good[0]}, good), "the old side has one record"},
      {{"--json", "--markdown", good[0], good[1], "--", good[0], good[1]}, "excludes"},
      {args({"--colour", good[0]}, good), "--colour"},
  };
  for (const Row& row : rows) {
    const Result r = run(row.args);
    EXPECT_EQ(r.status, kCannotCompare) << row.reason;
    // Looks for a part of the message, since the full text can hold the path of the scratch
    // folder, which the rows do not spell out.
    EXPECT_NE(r.err.find(row.reason), std::string::npos) << r.err;
  }
}

TEST_F(CompareCliTest, HelpShowsTheUsageAndTheExitStatusTable) {
  const Result r = run({"--help"});
  // Asking for help shares status 0 with a comparison that found nothing.
  EXPECT_EQ(r.status, kNothingMoved);
  EXPECT_NE(r.out.find("OLD_DIR... -- NEW_DIR..."), std::string::npos) << r.out;
  // The leading newline and the two spaces tie each row to the start of a line, so the same words
  // elsewhere in the help do not satisfy the check.
  for (const char* row : {"\n  0  nothing moved\n", "\n  1  something moved or is missing\n",
                          "\n  2  the records could not be compared"}) {
    EXPECT_NE(r.out.find(row), std::string::npos) << row << "\n" << r.out;
  }
}

// One record a side is compared only when asked for, and then the report
// says first of all that nothing could be told to be noise.
TEST_F(CompareCliTest, OneRecordASideIsComparedOnlyWhenAskedAndSaysSo) {
  // The sides differ in a number only. With a single record each, nothing shows whether that
  // number changes from run to run, so the allowed comparison below has to count it as moved.
  const std::vector<std::string> a = side("old", 1, with_stderr("pid 10\n"));
  const std::vector<std::string> b = side("new", 1, with_stderr("pid 11\n"));
  const Result refused = run(args(a, b));
  EXPECT_EQ(refused.status, kCannotCompare);
  // A refusal leaves stdout empty, so a caller that reads the report from there cannot take half
  // of one for a result.
  EXPECT_EQ(refused.out, "");
  EXPECT_NE(refused.err.find("--allow-one-record"), std::string::npos) << refused.err;

  // The empty style stands for the plain report. It is not passed on, because an empty string
  // would still count as an argument.
  for (const char* style : {"", "--markdown"}) {
    std::vector<std::string> allowed = args(a, b);
    allowed.insert(allowed.begin(), "--allow-one-record");
    if (*style != '\0') {
      allowed.insert(allowed.begin(), style);
    }
    const Result r = run(allowed);
    EXPECT_EQ(r.status, kSomethingMoved) << r.err;
    // Without a newline in the output, find returns npos and the whole text is taken as the first
    // line.
    const std::string first_line = r.out.substr(0, r.out.find('\n'));
    EXPECT_NE(first_line.find(kNoiseNotMeasured), std::string::npos) << r.out;
  }
}

TEST_F(CompareCliTest, JsonHasOneObjectPerFinding) {
  CaseSpec changed;
  // One run changes in two ways, its stderr and its exit status, which must come out as two
  // separate findings.
  changed.runs[0].stderr_text = "hint\nextra\n";
  changed.runs[0].exit = 3;
  std::vector<std::string> json_args =
      args(side("old", 2, with_stderr("hint\n")), side("new", 2, {{"list_case", changed}}));
  json_args.insert(json_args.begin(), "--json");
  const Result r = run(json_args);
  ASSERT_EQ(r.status, kSomethingMoved) << r.err;
  const auto report = nlohmann::json::parse(r.out);
  EXPECT_EQ(report["moved"], true);
  EXPECT_EQ(report["noise_measured"], true);
  // Stops the test here on another count, since the lines below index both findings.
  ASSERT_EQ(report["findings"].size(), 2u) << r.out;
  // The whole object is compared, so a member added to the report fails the test as well as a
  // wrong value. The order of the members does not matter, as nlohmann::json keeps them sorted by
  // name.
  const nlohmann::json end = {{"case", "list_case"}, {"run", 1},         {"command", "kelo list"},
                              {"kind", "changed"},   {"subject", "end"}, {"old", "exit 0"},
                              {"new", "exit 3"}};
  EXPECT_EQ(report["findings"][0], end);
  const nlohmann::json& lines = report["findings"][1];
  EXPECT_EQ(lines["kind"], "lines");
  EXPECT_EQ(lines["subject"], "stderr");
  // "old" and "new" hold just the lines that differ, here none and one, while "diff" also carries
  // the unchanged line around them.
  EXPECT_EQ(lines["old"], "");
  EXPECT_EQ(lines["new"], "extra");
  EXPECT_EQ(lines["diff"], nlohmann::json::array({"@@ -1 +1,2 @@", " hint", "+extra"}));

  std::vector<std::string> quiet_args =
      args(side("a", 2, with_stderr("x\n")), side("b", 2, with_stderr("x\n")));
  quiet_args.insert(quiet_args.begin(), "--json");
  const Result quiet = run(quiet_args);
  EXPECT_EQ(quiet.status, kNothingMoved);
  // With nothing to report the member is still there, as an empty array, so a reader can loop over
  // it without a special case.
  EXPECT_EQ(nlohmann::json::parse(quiet.out)["findings"], nlohmann::json::array());
}

// Records say which suite made them; sides made by different suites are
// compared, with a warning on stderr and in the report.
TEST_F(CompareCliTest, WarnsWhenTheSidesWereRecordedByDifferentSuites) {
  // Writes the record by hand, because the suite has to stand in both the run line and the outcome
  // line. suites_of reads both, and a line without it would count as a second suite.
  const auto folder_with_suite = [this](const std::string& name, const std::string& suite) {
    const std::string folder = (scratch_.path() / name).string();
    nlohmann::ordered_json line = testing::run_line(1, {});
    line["suite"] = suite;
    std::filesystem::create_directories(folder);
    // machine_ms is the same in every record, so all duration scales are 1. If it were left out,
    // the comparison would add a warning of its own and the check for an empty stderr below would
    // fail.
    std::ofstream(folder + "/c.jsonl") << line.dump() << "\n"
                                       << nlohmann::ordered_json{{"case", "c"},
                                                                 {"suite", suite},
                                                                 {"outcome", "passed"},
                                                                 {"message", ""},
                                                                 {"machine_ms", 10}}
                                              .dump()
                                       << "\n";
    return folder;
  };
  const std::vector<std::string> same = {
      folder_with_suite("o1", "1.0 (aaa)"), folder_with_suite("o2", "1.0 (aaa)"), "--",
      folder_with_suite("n1", "1.0 (aaa)"), folder_with_suite("n2", "1.0 (aaa)")};
  const Result quiet = run(same);
  EXPECT_EQ(quiet.status, kNothingMoved) << quiet.out;
  EXPECT_EQ(quiet.err, "");
  // The old side is reused and the new one differs in its suite alone. The status stays 0: a
  // warning does not count as something moved.
  const Result r = run({same[0], same[1], "--", folder_with_suite("m1", "1.1 (bbb)"),
                        folder_with_suite("m2", "1.1 (bbb)")});
  const std::string warning =
      "the sides were recorded by different suites: old 1.0 (aaa); new 1.1 (bbb)";
  EXPECT_EQ(r.status, kNothingMoved) << r.out;
  EXPECT_NE(r.err.find("warning: " + warning), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("  warning: " + warning + "\n"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace compare
