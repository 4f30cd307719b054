// kelo_compare's command line and exit status, on record folders written
// to disk.
#include "compare_cli.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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

Result run(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int status = run_compare_command(args, out, err);
  return {status, out.str(), err.str()};
}

class CompareCliTest : public ::testing::Test {
 protected:
  // Writes `count` record folders named <name>1... and returns their paths.
  std::vector<std::string> side(const std::string& name, int count, const RecordSpec& spec) {
    std::vector<std::string> folders;
    for (int i = 1; i <= count; ++i) {
      folders.push_back((scratch_.path() / (name + std::to_string(i))).string());
      testing::write_record_folder(folders.back(), spec);
    }
    return folders;
  }

  static std::vector<std::string> args(std::vector<std::string> old_dirs,
                                       const std::vector<std::string>& new_dirs) {
    old_dirs.push_back("--");
    old_dirs.insert(old_dirs.end(), new_dirs.begin(), new_dirs.end());
    return old_dirs;
  }

  static RecordSpec with_stderr(const std::string& text) {
    CaseSpec spec;
    spec.runs[0].stderr_text = text;
    return {{"list_case", spec}};
  }

  testing::ScratchFolder scratch_;
};

TEST_F(CompareCliTest, NothingMovedExitsZero) {
  const Result r =
      run(args(side("old", 2, with_stderr("hint\n")), side("new", 2, with_stderr("hint\n"))));
  EXPECT_EQ(r.status, kNothingMoved) << r.err;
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
  markdown_args.insert(markdown_args.begin(), "--markdown");
  const Result markdown = run(markdown_args);
  EXPECT_EQ(markdown.status, kSomethingMoved);
  EXPECT_NE(markdown.out.find("### `list_case`"), std::string::npos) << markdown.out;
  EXPECT_NE(markdown.out.find("```diff\n"), std::string::npos) << markdown.out;
}

TEST_F(CompareCliTest, SaysWhyItCannotCompare) {
  const std::vector<std::string> good = side("good", 1, with_stderr("hint\n"));
  const std::string broken = (scratch_.path() / "broken").string();
  testing::write_record_folder(broken, with_stderr("hint\n"));
  std::ofstream(scratch_.path() / "broken" / "bad.jsonl") << "{oops\n{}\n";
  struct Row {
    std::vector<std::string> args;
    std::string reason;
  };
  const Row rows[] = {
      {good, "give the new build's record folders after --"},
      {args(good, {}), "give the new build's record folders after --"},
      {args({}, good), "OLD_DIR is required"},
      {args(good, {(scratch_.path() / "nowhere").string()}), "nowhere: not a folder"},
      {args(good, {broken}), "bad.jsonl:1: not a JSON line"},
      {args({"--colour", good[0]}, good), "--colour"},
  };
  for (const Row& row : rows) {
    const Result r = run(row.args);
    EXPECT_EQ(r.status, kCannotCompare) << row.reason;
    EXPECT_NE(r.err.find(row.reason), std::string::npos) << r.err;
  }
}

TEST_F(CompareCliTest, HelpShowsTheUsage) {
  const Result r = run({"--help"});
  EXPECT_EQ(r.status, kNothingMoved);
  EXPECT_NE(r.out.find("OLD_DIR... -- NEW_DIR..."), std::string::npos) << r.out;
}

}  // namespace
}  // namespace compare
