/*
 * Checks the help that parse_command_line returns, both against names written out by hand and
 * against the declarations. help_for turns words into a help text, and listed_subcommands cuts the
 * listed names out of it for comparison. The handwritten lists catch a wrong order or `listed`
 * value, which the declarations cannot show about themselves; the last test loops over the
 * declarations, so a new subcommand is covered without an edit there.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "cli/cli.h"
#include "cli/grammar.h"
#include "cli/parse_cases.h"

namespace cli {
namespace {

// Takes the words without the program name. A result other than help is recorded as a failure and
// gives an empty string, so the calling test runs on; an ASSERT macro cannot be used in a function
// that returns a value.
std::string help_for(std::vector<std::string> args) {
  const ParseOutcome outcome = parse_command_line(testing::argv_of(args));
  const auto* help = std::get_if<HelpOutcome>(&outcome);
  EXPECT_NE(help, nullptr) << testing::describe(args) << ": " << testing::describe(outcome);
  return help == nullptr ? std::string() : help->text;
}

// The first word of each line of the "Subcommands:" section.
std::vector<std::string> listed_subcommands(const std::string& help) {
  std::vector<std::string> names;
  std::istringstream lines(help);
  std::string line;
  // Lines before the heading are skipped and the first blank line after it ends the section.
  // Without the heading the result is empty.
  bool in_section = false;
  while (std::getline(lines, line)) {
    if (line == "Subcommands:") {
      in_section = true;
    } else if (in_section && line.empty()) {
      break;
    } else if (in_section) {
      // For "  poll  Wait" the name starts at 2 and the next space is at 6, so substr(2, 4) gives
      // "poll". With no space after the name, find gives npos and the rest of the line is taken.
      names.push_back(
          line.substr(line.find_first_not_of(' '),
                      line.find(' ', line.find_first_not_of(' ')) - line.find_first_not_of(' ')));
    }
  }
  return names;
}

// What help lists, spelled out here rather than read from the declarations,
// so that a subcommand listed or hidden by mistake shows.
const std::vector<std::string> kListedTopLevel = {"setup",
                                                  "poll",
                                                  "send",
                                                  "ring",
                                                  "list",
                                                  "whoami",
                                                  "stop",
                                                  "cleanup-session",
                                                  "gsd-setup",
                                                  "reboot",
                                                  "session-resume",
                                                  "plugin-session-start",
                                                  "sync-pull-async",
                                                  "psyche-sync-setup",
                                                  "live",
                                                  "new-alarm",
                                                  "list-working",
                                                  "doctor"};
const std::vector<std::string> kListedLive = {
    "start",           "stop",         "list",           "commune", "pulse-wait", "list-psyches",
    "psyche-download", "clear-psyche", "suppress-drift", "revive",  "boot-spine", "signoff",
    "amend-signoff",   "fork",         "pick-spec"};

TEST(Help, TopLevelListsTheEighteenInDefinitionOrderWithoutAliases) {
  const std::string help = help_for({"--help"});
  const std::vector<std::string> listed = listed_subcommands(help);
  EXPECT_EQ(listed, kListedTopLevel);
  EXPECT_NE(help.find("Dovadiz kelo messaging for Claude Code"), std::string::npos);
  EXPECT_NE(help.find("--version"), std::string::npos);
  // The `about` text is looked for in the whole page, so a hidden subcommand must not show up
  // outside the list either. An empty `about` on a hidden one would fail, since find reports an
  // empty string at 0.
  for (const SubcommandDecl& decl : top_level_commands()) {
    if (decl.listed) {
      EXPECT_NE(help.find(std::string(decl.about)), std::string::npos) << decl.name;
    } else {
      EXPECT_EQ(help.find(std::string(decl.about)), std::string::npos) << decl.name;
    }
  }
  // The comma and space keep the search to an alias written after a name, and not the same letters
  // inside another word.
  EXPECT_EQ(help.find(", deliver"), std::string::npos);
  EXPECT_EQ(help.find(", ask"), std::string::npos);
}

TEST(Help, LiveListsItsFifteen) {
  const std::string help = help_for({"live", "--help"});
  EXPECT_EQ(listed_subcommands(help), kListedLive);
  EXPECT_NE(help.find("Live agent subcommands"), std::string::npos);
  EXPECT_EQ(help.find("--version"), std::string::npos) << "the version flag is the top level's";
}

TEST(Help, HelpSubcommandFlagAndEmptyCommandAgree) {
  const std::string top = help_for({"--help"});
  EXPECT_EQ(help_for({"-h"}), top);
  EXPECT_EQ(help_for({"help"}), top);

  const std::string live = help_for({"live", "--help"});
  EXPECT_EQ(help_for({"live", "-h"}), live);
  EXPECT_EQ(help_for({"live", "help"}), live);
  // A bare `live` is an error that carries the help as its message, so help_for cannot be used.
  // The texts match exactly because this error is returned without a usage line added.
  const ParseOutcome bare_live = parse_command_line({"kelo", "live"});
  ASSERT_TRUE(std::holds_alternative<ParseError>(bare_live));
  EXPECT_EQ(std::get<ParseError>(bare_live).message, live);
  EXPECT_EQ(help_for({"help", "live"}), live);

  EXPECT_EQ(help_for({"help", "poll"}), help_for({"poll", "--help"}));
  // `deliver` is an alias of `send` and must lead to the same page.
  EXPECT_EQ(help_for({"help", "deliver"}), help_for({"send", "--help"}));
  EXPECT_EQ(help_for({"live", "help", "fork"}), help_for({"live", "fork", "--help"}));
}

// Every about and help text of the declarations reaches the help of its
// subcommand, with the argument's spelling: hidden subcommands have help too.
TEST(Help, EverySubcommandShowsItsAboutAndArguments) {
  // `path` holds the names above `decl`, without the program name: {"live"} and `start` ask with
  // `live start --help`.
  const auto expect_shown = [](const std::vector<std::string>& path, const SubcommandDecl& decl) {
    std::vector<std::string> args = path;
    args.push_back(std::string(decl.name));
    args.push_back("--help");
    const std::string help = help_for(args);
    SCOPED_TRACE(testing::describe(args));
    EXPECT_NE(help.find(std::string(decl.about)), std::string::npos) << help;
    for (const ArgDecl& arg : decl.args) {
      // An option appears under its long name, any other argument under its value name.
      const std::string spelling =
          arg.form == ArgForm::kOption ? long_option_name(arg.id) : value_name(arg.id);
      EXPECT_NE(help.find(spelling), std::string::npos) << arg.id << "\n" << help;
      // An argument declared without help text passes here, since an empty string is found in any
      // text.
      EXPECT_NE(help.find(std::string(arg.help)), std::string::npos) << arg.id << "\n" << help;
    }
  };
  for (const SubcommandDecl& decl : top_level_commands()) {
    expect_shown({}, decl);
    // The walk covers the top level and the one below it, so a single parent name is enough as the
    // path.
    for (const SubcommandDecl& below : decl.subcommands)
      expect_shown({std::string(decl.name)}, below);
  }
}

}  // namespace
}  // namespace cli
