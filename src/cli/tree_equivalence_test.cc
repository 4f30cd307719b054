// parse_command_line builds only the part of the tree an argument vector
// reaches. These tests hold it to the outcome the whole tree gives, texts
// of help and errors included.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/grammar.h"
#include "cli/parse_cases.h"
#include "cli/parse_internal.h"

namespace cli {
namespace {

std::string partial(const std::vector<std::string>& words) {
  return testing::describe(parse_command_line(words, TreeMode::kPartial));
}
std::string whole(const std::vector<std::string>& words) {
  return testing::describe(parse_command_line(words, TreeMode::kWhole));
}

TEST(TreeEquivalence, EveryParseCaseGivesTheWholeTreeOutcome) {
  for (const testing::ParseCase& row : testing::parse_cases()) {
    SCOPED_TRACE(testing::describe(row.args));
    const std::vector<std::string> words = testing::argv_of(row.args);
    EXPECT_EQ(partial(words), whole(words));
  }
}

// Beyond the table: after each subcommand (and after `live` and each of its
// subcommands), every sequence of up to two words from a pool of sibling
// names, options of other nodes, the top level's own flags, markers that
// hand the remaining words back to the top level, and plain values.
TEST(TreeEquivalence, WordsAfterEverySubcommandGiveTheWholeTreeOutcome) {
  static const char* const kPool[] = {"x",    "--all",  "--", "-m", "list",
                                      "help", "--help", "-V", "++", "--period=1"};
  std::vector<std::vector<std::string>> prefixes = {{}};
  for (const SubcommandDecl& decl : top_level_commands()) {
    prefixes.push_back({std::string(decl.name)});
    for (const SubcommandDecl& below : decl.subcommands) {
      prefixes.push_back({std::string(decl.name), std::string(below.name)});
    }
  }
  int compared = 0;
  for (const std::vector<std::string>& prefix : prefixes) {
    std::vector<std::vector<std::string>> tails = {{}};
    for (const char* first : kPool) {
      tails.push_back({first});
      for (const char* second : kPool) tails.push_back({first, second});
    }
    for (const std::vector<std::string>& tail : tails) {
      std::vector<std::string> args = prefix;
      args.insert(args.end(), tail.begin(), tail.end());
      const std::vector<std::string> words = testing::argv_of(args);
      ASSERT_EQ(partial(words), whole(words)) << testing::describe(args);
      ++compared;
    }
  }
  EXPECT_EQ(compared, (1 + 31 + 15) * (1 + 10 + 100));
}

}  // namespace
}  // namespace cli
