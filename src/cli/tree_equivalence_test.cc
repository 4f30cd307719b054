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

// Beyond the table: the partial tree leaves out siblings, the built-in
// `help` and nothing else, and a sibling could only matter where words reach
// a level whose one subcommand is not yet chosen. So after each subcommand
// (and after `live` and each of its subcommands) try every single word of a
// pool of sibling names, options of other nodes, the top level's own flags
// and plain values, and every pool word after each marker that the parser,
// left to itself, would take for handing the remaining words back to the
// level above ("++" always; "--" once no positional is left to fill).
TEST(TreeEquivalence, WordsAfterEverySubcommandGiveTheWholeTreeOutcome) {
  static const char* const kPool[] = {"x",  "--all", "--", "-m", "list",       "help",  "--help",
                                      "-V", "++",    "-5", "-",  "--period=1", "--all="};
  static const char* const kMarkers[] = {"--", "++"};
  std::vector<std::vector<std::string>> prefixes = {{}};
  for (const SubcommandDecl& decl : top_level_commands()) {
    prefixes.push_back({std::string(decl.name)});
    for (const SubcommandDecl& below : decl.subcommands) {
      prefixes.push_back({std::string(decl.name), std::string(below.name)});
    }
  }
  std::vector<std::vector<std::string>> tails = {{}};
  for (const char* word : kPool) tails.push_back({word});
  for (const char* marker : kMarkers) {
    for (const char* word : kPool) tails.push_back({marker, word});
  }
  int compared = 0;
  for (const std::vector<std::string>& prefix : prefixes) {
    for (const std::vector<std::string>& tail : tails) {
      std::vector<std::string> args = prefix;
      args.insert(args.end(), tail.begin(), tail.end());
      const std::vector<std::string> words = testing::argv_of(args);
      ASSERT_EQ(partial(words), whole(words)) << testing::describe(args);
      ++compared;
    }
  }
  EXPECT_EQ(compared, (1 + 31 + 15) * (1 + 13 + 26));
}

}  // namespace
}  // namespace cli
