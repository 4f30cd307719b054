/*
 * Runs argument vectors through parse_command_line and checks which alternative of ParseOutcome
 * comes back and what text it carries. The bulk is table-driven: expect_outcome judges one row of
 * testing::parse_cases(), and the threaded test replays the same rows to compare their
 * descriptions. The remaining parser tests pin the usage text in errors, vectors with no command,
 * and the skipped program name. The last test checks is_known_subcommand against fixed lists,
 * without parsing.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "cli/cli.h"
#include "cli/parse_cases.h"

namespace cli {
namespace {

using testing::Expect;

// One row; an ASSERT here ends only this row, so every failing row shows.
void expect_outcome(const testing::ParseCase& row) {
  // All rows fail at the same source lines below, so the trace is what tells which arguments were
  // being parsed.
  SCOPED_TRACE(testing::describe(row.args));
  const ParseOutcome outcome = parse_command_line(testing::argv_of(row.args));
  // The row's detail is read differently per outcome: the whole rendering for a record, a fragment
  // for an error or help text, and not at all for the version.
  switch (row.expect) {
    case Expect::kRecord: {
      // get_if gives null when the outcome holds another alternative, so the ASSERT must come
      // before the dereference; its message shows what came back instead.
      const Cli* cli = std::get_if<Cli>(&outcome);
      ASSERT_NE(cli, nullptr) << testing::describe(outcome);
      EXPECT_EQ(render(*cli), row.detail);
      break;
    }
    case Expect::kError: {
      const ParseError* error = std::get_if<ParseError>(&outcome);
      ASSERT_NE(error, nullptr) << testing::describe(outcome);
      // Kinds are compared through their names so that a failure prints words, not enum values.
      EXPECT_EQ(kind_name(error->kind), kind_name(row.kind)) << error->message;
      EXPECT_NE(error->message.find(row.detail), std::string::npos) << error->message;
      break;
    }
    case Expect::kHelp: {
      const HelpOutcome* help = std::get_if<HelpOutcome>(&outcome);
      ASSERT_NE(help, nullptr) << testing::describe(outcome);
      EXPECT_NE(help->text.find(row.detail), std::string::npos) << help->text;
      break;
    }
    case Expect::kVersion: {
      const VersionOutcome* version = std::get_if<VersionOutcome>(&outcome);
      ASSERT_NE(version, nullptr) << testing::describe(outcome);
      // The version is spelled out here, so this literal has to change whenever the reported
      // version does.
      EXPECT_EQ(version->text, "1.11.24");
      break;
    }
  }
}

TEST(ParseCommandLine, EveryCaseGivesItsOutcome) {
  for (const testing::ParseCase& row : testing::parse_cases()) expect_outcome(row);
}

// A parser error tells the user how the command is used; the help shown
// for an empty command is the help itself.
TEST(ParseCommandLine, ParserErrorsCarryTheUsageOfTheCommandInQuestion) {
  // The usage follows the last level entered before the failure. In {"live", "start", "quiro",
  // "stop"} the reader has entered `live start`, where words are no longer matched as subcommands,
  // so "stop" is a surplus value and not the top-level command. In {"live", "begin"} the second
  // word names nothing, so the usage stays that of `live`.
  static const struct {
    std::vector<std::string> args;
    const char* usage;
  } kCases[] = {
      {{"setup"}, "Usage: kelo setup"},
      {{"poll", "alpha", "--timeout", "soon"}, "Usage: kelo poll"},
      {{"list", "--all", "--offline"}, "Usage: kelo list"},
      {{"bogus"}, "Usage: kelo"},
      {{"live", "begin"}, "Usage: kelo live"},
      {{"live", "start", "quiro", "stop"}, "Usage: kelo live start"},
      {{"live", "amend-signoff", "quiro", "--bogus"}, "Usage: kelo live amend-signoff"},
      {{"setup", "\xFF"}, "Usage: kelo setup"},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(testing::describe(row.args));
    const ParseOutcome outcome = parse_command_line(testing::argv_of(row.args));
    const ParseError* error = std::get_if<ParseError>(&outcome);
    ASSERT_NE(error, nullptr) << testing::describe(outcome);
    EXPECT_NE(error->message.find(row.usage), std::string::npos) << error->message;
  }
}

TEST(ParseCommandLine, EmptyCommandAnswersWithTheTopLevelHelp) {
  const ParseOutcome empty = parse_command_line({"kelo"});
  const ParseOutcome help = parse_command_line({"kelo", "--help"});
  // std::get throws on the wrong alternative, so both are asserted first. The two share their text
  // but not their type: a missing command is an error, a help request is not.
  ASSERT_TRUE(std::holds_alternative<ParseError>(empty));
  ASSERT_TRUE(std::holds_alternative<HelpOutcome>(help));
  EXPECT_EQ(std::get<ParseError>(empty).message, std::get<HelpOutcome>(help).text);
  // No program name at all is treated the same way rather than read past the end.
  const ParseOutcome nothing = parse_command_line({});
  // The reader starts at index 1, so sizes 0 and 1 both end its loop at once, at the top level
  // with nothing read.
  ASSERT_TRUE(std::holds_alternative<ParseError>(nothing));
  EXPECT_EQ(std::get<ParseError>(nothing).message, std::get<HelpOutcome>(help).text);
}

TEST(ParseCommandLine, ProgramNameIsNeverMatched) {
  // The first word stands in for the program name. Were it matched, the second "whoami" would be a
  // value that command has no positional for, and the parse would fail.
  const ParseOutcome outcome = parse_command_line({"whoami", "whoami"});
  ASSERT_TRUE(std::holds_alternative<Cli>(outcome)) << testing::describe(outcome);
  EXPECT_EQ(render(std::get<Cli>(outcome)), "Some(Whoami)");
}

// Parses share nothing mutable: the same vectors parsed on several threads at
// once give the outcomes of a single thread (the sanitizer builds watch for
// races).
TEST(ParseCommandLine, ConcurrentParsesAgreeWithSequentialOnes) {
  const auto cases = testing::parse_cases();
  std::vector<std::string> expected;
  for (const testing::ParseCase& row : cases) {
    // Outcomes are kept as text, which makes them comparable with == and readable in a failure.
    // This pass finishes before any thread starts.
    expected.push_back(testing::describe(parse_command_line(testing::argv_of(row.args))));
  }
  constexpr int kThreads = 4;
  // Sized up front so the outer vector never reallocates while threads run; each thread appends to
  // its own element, which needs no lock.
  std::vector<std::vector<std::string>> seen(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The index is captured by value because the loop goes on changing it; the rest is captured by
    // reference and outlives the threads, which are joined below.
    threads.emplace_back([&, t] {
      for (const testing::ParseCase& row : cases) {
        seen[t].push_back(testing::describe(parse_command_line(testing::argv_of(row.args))));
      }
    });
  }
  // The results may be read only after the joins, and destroying a thread that is still joinable
  // would end the process.
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(seen[t], expected) << "thread " << t;
}

TEST(IsKnownSubcommand, AcceptsExactlyTheThirtyOneNames) {
  static const char* const kKnown[] = {"setup",
                                       "poll",
                                       "send",
                                       "ring",
                                       "list",
                                       "whoami",
                                       "stop",
                                       "cleanup-session",
                                       "gsd-setup",
                                       "reboot",
                                       "signoff",
                                       "stash",
                                       "reply",
                                       "session-resume",
                                       "plugin-session-start",
                                       "sync-pull-async",
                                       "psyche-sync-setup",
                                       "live",
                                       "new-alarm",
                                       "version-remind",
                                       "hook-subagent-start",
                                       "hook-subagent-stop",
                                       "list-working",
                                       "_psyche-wrapper",
                                       "_spine-wrapper",
                                       "_touch-wrapper",
                                       "hook-check",
                                       "hook-idle",
                                       "hook-prompt",
                                       "doctor",
                                       "_echo-commune"};
  for (const char* name : kKnown) EXPECT_TRUE(is_known_subcommand(name)) << name;
  // Near misses: "help" is built into the parser and not declared, "start" exists only below
  // `live`, and the others vary case, length, a trailing space or the leading underscore.
  static const char* const kUnknown[] = {"ask",   "deliver", "help",  "Setup",         "set",
                                         "start", "",        "live ", "psyche-wrapper"};
  for (const char* name : kUnknown) EXPECT_FALSE(is_known_subcommand(name)) << name;
}

}  // namespace
}  // namespace cli
