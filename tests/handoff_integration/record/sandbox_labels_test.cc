// The names a run's record gives the case's temporary folders, in the
// layouts the cases build.
#include "record/sandbox_labels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace suite {
namespace {

// One case layout and the names expected for it; `expected` runs parallel to `folders`.
struct LabelRow {
  const char* layout;
  std::vector<std::string> folders;  // in creation order
  std::string home;
  std::vector<std::string> earlier_homes;
  std::vector<std::string> expected;  // "<label>" or "<label> (not listed)", per folder
};

// The rows cover creation order, a change of home, numbering, a run with no home, and a home that
// is also among the earlier ones, where the current role must win.
TEST(SandboxLabelsTest, NamesFoldersByRole) {
  const LabelRow rows[] = {
      {"home, then install folder", {"/t/a", "/t/b"}, "/t/a", {}, {"{home}", "{install}"}},
      {"install folder made before the home",
       {"/t/a", "/t/b"},
       "/t/b",
       {},
       {"{install}", "{home}"}},
      {"second home after a run in the first",
       {"/t/a", "/t/b"},
       "/t/b",
       {"/t/a"},
       {"{other-home} (not listed)", "{home}"}},
      {"two install folders",
       {"/t/a", "/t/b", "/t/c"},
       "/t/b",
       {},
       {"{install}", "{home}", "{install-2}"}},
      {"a run without HOME", {"/t/a"}, "", {"/t/a"}, {"{other-home} (not listed)"}},
      {"the same home again", {"/t/a"}, "/t/a", {"/t/a"}, {"{home}"}},
  };
  for (const LabelRow& row : rows) {
    const std::vector<std::filesystem::path> folders(row.folders.begin(), row.folders.end());
    std::vector<std::string> got;
    for (const LabelledFolder& f : label_sandbox_folders(folders, row.home, row.earlier_homes)) {
      // Folds the listed flag into the text, so that one comparison checks both name and flag.
      got.push_back(f.label + (f.listed ? "" : " (not listed)"));
    }
    // Comparing whole vectors also checks that there is one result per folder, in the order given.
    EXPECT_EQ(got, row.expected) << row.layout;
  }
}

}  // namespace
}  // namespace suite
