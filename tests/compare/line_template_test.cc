// Templates of one side's samples, and the diff of two templates.
#include "line_template.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace compare {
namespace {

using Lines = std::vector<std::string>;

// "A", "~A" (varies), "?A" (optional), one string per template line.
std::vector<std::string> shown(const LineTemplate& t) {
  // The text shown is that of the first sample that had the line: samples "pid 1", "pid 2" and
  // "pid 3" give "~pid 1".
  std::vector<std::string> out;
  for (const TemplateLine& line : t) {
    const char* mark = line.kind == LineKind::kVaries     ? "~"
                       : line.kind == LineKind::kOptional ? "?"
                                                          : "";
    out.push_back(mark + line.text);
  }
  return out;
}

// "-x", "+y", " z" per line of every hunk, and each hunk's header.
std::vector<std::string> shown(const std::vector<Hunk>& hunks) {
  // Without hunks the result is empty, so a row that expects no difference needs no header either.
  std::vector<std::string> out;
  for (const Hunk& hunk : hunks) {
    out.push_back(hunk_header(hunk));
    for (const DiffLine& line : hunk.lines) {
      out.push_back(std::string(1, line.mark) + line.text);
    }
  }
  return out;
}

TEST(LineTemplateTest, MergesSamplesIntoLiteralVaryingAndOptionalLines) {
  struct Row {
    const char* what;
    std::vector<Lines> samples;
    std::vector<std::string> expected;
  };
  // In the row with t1 and p1, the first two samples make both lines vary. The third has a single
  // line before "z", which takes the place of the first, so the second is left over and becomes
  // optional. A line that is optional once stays so: "warn" is still "?warn" after a third sample
  // without it.
  const Row rows[] = {
      {"the same text", {{"a", "b"}, {"a", "b"}}, {"a", "b"}},
      {"a pid in the middle",
       {{"start", "pid 1", "end"}, {"start", "pid 2", "end"}, {"start", "pid 3", "end"}},
       {"start", "~pid 1", "end"}},
      {"a line only some runs print",
       {{"a", "b"}, {"a", "warn", "b"}, {"a", "b"}},
       {"a", "?warn", "b"}},
      {"a line some runs leave out", {{"a", "x", "b"}, {"a", "b"}}, {"a", "?x", "b"}},
      {"two varying lines, one also missing once",
       {{"t1", "p1", "z"}, {"t2", "p2", "z"}, {"t3", "z"}},
       {"~t1", "?p1", "z"}},
      {"one sample", {{"only"}}, {"only"}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(shown(merge_samples(row.samples)), row.expected) << row.what;
  }
}

TEST(LineTemplateTest, ReportsOnlyWhatEachSideHasInEveryRecord) {
  struct Row {
    const char* what;
    std::vector<Lines> old_samples;
    std::vector<Lines> new_samples;
    std::vector<std::string> expected;
  };
  // Context lines carry the new side's text, hence " pid 7" and not " pid 1". A header leaves out
  // a count of 1, as in "+1". The pair t=1, t=2 against t=9 gives no hunk because the varying line
  // pairs with the stable one; that kind of difference is left to `variability_changes`.
  const Row rows[] = {
      {"nothing moved", {{"a", "b"}}, {{"a", "b"}}, {}},
      {"a line added after a varying one",
       {{"pid 1", "b"}, {"pid 2", "b"}},
       {{"pid 7", "b", "c"}, {"pid 8", "b", "c"}},
       {"@@ -1,2 +1,3 @@", " pid 7", " b", "+c"}},
      {"a varying line against a stable one on the other side",
       {{"t=1"}, {"t=2"}},
       {{"t=9"}, {"t=9"}},
       {}},
      {"a line printed by some runs of one side is never reported",
       {{"a"}, {"a", "warn"}},
       {{"a"}, {"a"}},
       {}},
      {"a varying line every record has, gone in the new build",
       {{"a", "pid 1"}, {"a", "pid 2"}},
       {{"a"}, {"a"}},
       {"@@ -1,2 +1 @@", " a", "-pid 1"}},
      {"a changed line",
       {{"a", "b", "c"}},
       {{"a", "B", "c"}},
       {"@@ -1,3 +1,3 @@", " a", "-b", "+B", " c"}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(shown(diff_templates(merge_samples(row.old_samples), merge_samples(row.new_samples))),
              row.expected)
        << row.what;
  }
}

TEST(LineTemplateTest, SeparateChangesGetSeparateHunksWithContext) {
  Lines old_lines, new_lines;
  for (int i = 1; i <= 20; ++i) {
    old_lines.push_back("line " + std::to_string(i));
  }
  new_lines = old_lines;
  new_lines[1] = "changed 2";
  new_lines[16] = "changed 17";
  const std::vector<Hunk> hunks =
      diff_templates(merge_samples({old_lines}), merge_samples({new_lines}));
  EXPECT_EQ(shown(hunks), (std::vector<std::string>{
                              "@@ -1,4 +1,4 @@", " line 1", "-line 2", "+changed 2", " line 3",
                              " line 4", "@@ -15,5 +15,5 @@", " line 15", " line 16", "-line 17",
                              "+changed 17", " line 18", " line 19"}));
}

TEST(LineTemplateTest, ChangesCloseTogetherShareAHunk) {
  const Lines old_lines = {"1", "2", "3", "4", "5", "6", "7"};
  const Lines new_lines = {"1", "x", "3", "4", "5", "y", "7"};
  const std::vector<Hunk> hunks =
      diff_templates(merge_samples({old_lines}), merge_samples({new_lines}));
  // The header check reads `hunks[0]`, so the test must end here if there is none.
  ASSERT_EQ(hunks.size(), 1u);
  EXPECT_EQ(hunk_header(hunks[0]), "@@ -1,7 +1,7 @@");
}

}  // namespace
}  // namespace compare
