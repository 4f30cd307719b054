// The help pages checked against the files under src/cli/help, which were
// read against the grammar's texts when they were written: a subcommand
// listed or hidden by mistake, or an about or help text that changed, shows
// here as a difference, not only as a change of the declarations.
#include "cli/help_pages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace cli::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kPagesDir = KELO_HELP_PAGES_DIR;

constexpr const char* kRewrite =
    "after an intended change, write the pages anew with `cmake --build --preset default "
    "--target update_help_pages` and review `git diff src/cli/help`";

TEST(HelpPages, EveryPageIsItsFileByteForByte) {
  for (const HelpPage& page : help_pages()) {
    SCOPED_TRACE(page.file.string());
    std::ifstream in(kPagesDir / page.file, std::ios::binary);
    ASSERT_TRUE(in) << "no file for this page; " << kRewrite;
    const std::string expected(std::istreambuf_iterator<char>(in), {});
    const std::optional<std::string> text = help_text(page.words);
    ASSERT_TRUE(text) << "the words do not ask for help";
    EXPECT_EQ(*text, expected) << kRewrite;
  }
}

TEST(HelpPages, EveryFileIsAPage) {
  std::set<fs::path> pages;
  for (const HelpPage& page : help_pages()) pages.insert(page.file);
  std::size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(kPagesDir)) {
    if (!entry.is_regular_file()) continue;
    ++files;
    const fs::path relative = entry.path().lexically_relative(kPagesDir);
    EXPECT_TRUE(pages.count(relative)) << relative << " is no subcommand's page; " << kRewrite;
  }
  // The top level, 31 subcommands and 15 under live.
  EXPECT_EQ(files, 47u);
}

}  // namespace
}  // namespace cli::testing
