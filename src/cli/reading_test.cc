// The reading rules hold for every option and positional of every
// subcommand, not only for those the parse table names: each test walks the
// declarations and tries each rule on each argument.
#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "cli/cli.h"
#include "cli/grammar.h"
#include "cli/parse_cases.h"

namespace cli {
namespace {

struct Command {
  std::vector<std::string> path;  // "live", "start"
  const SubcommandDecl* decl;
};

// The 45 subcommands that take arguments of their own (every one but `live`).
std::vector<Command> leaf_commands() {
  std::vector<Command> commands;
  for (const SubcommandDecl& decl : top_level_commands()) {
    if (decl.subcommands.empty()) {
      commands.push_back({{std::string(decl.name)}, &decl});
      continue;
    }
    for (const SubcommandDecl& below : decl.subcommands) {
      commands.push_back({{std::string(decl.name), std::string(below.name)}, &below});
    }
  }
  return commands;
}

bool is_number(ArgType type) {
  return type == ArgType::kU64 || type == ArgType::kOptionalU64 || type == ArgType::kU32;
}

// The words of `command` with its required arguments given ("1" suits every
// type) and positionals after "--" when `escaped`. The argument `replaced`
// gets `replace` as its value, or is left out when that is empty.
std::vector<std::string> minimal(const Command& command, bool escaped = false,
                                 const ArgDecl* replaced = nullptr,
                                 const std::optional<std::string>& replace = std::nullopt) {
  std::vector<std::string> args = command.path;
  std::vector<std::string> positionals;
  for (const ArgDecl& arg : command.decl->args) {
    if (&arg == replaced && !replace) continue;
    if (!arg.required && &arg != replaced) continue;
    const std::string value = &arg == replaced ? *replace : "1";
    if (arg.form == ArgForm::kOption) {
      args.push_back(long_option_name(arg.id));
      args.push_back(value);
    } else {
      positionals.push_back(value);
    }
  }
  if (escaped) args.push_back("--");
  args.insert(args.end(), positionals.begin(), positionals.end());
  return args;
}

std::vector<std::string> plus(std::vector<std::string> args,
                              std::initializer_list<std::string> more) {
  args.insert(args.end(), more);
  return args;
}

ParseOutcome parse(const std::vector<std::string>& args) {
  return parse_command_line(testing::argv_of(args));
}

void expect_error(const std::vector<std::string>& args, ParseErrorKind kind,
                  const std::string& contains) {
  SCOPED_TRACE(testing::describe(args));
  const ParseOutcome outcome = parse(args);
  const ParseError* error = std::get_if<ParseError>(&outcome);
  ASSERT_NE(error, nullptr) << testing::describe(outcome);
  EXPECT_EQ(kind_name(error->kind), kind_name(kind)) << error->message;
  EXPECT_NE(error->message.find(contains), std::string::npos) << error->message;
}

// The words parse, and the record's rendering holds `contains`.
void expect_record(const std::vector<std::string>& args, const std::string& contains) {
  SCOPED_TRACE(testing::describe(args));
  const ParseOutcome outcome = parse(args);
  const Cli* cli = std::get_if<Cli>(&outcome);
  ASSERT_NE(cli, nullptr) << testing::describe(outcome);
  EXPECT_NE(render(*cli).find(contains), std::string::npos) << render(*cli);
}

TEST(ReadingRules, MinimalCommandsParse) {
  const std::vector<Command> commands = leaf_commands();
  EXPECT_EQ(commands.size(), 45u);
  for (const Command& command : commands) {
    for (const bool escaped : {false, true}) {
      const ParseOutcome outcome = parse(minimal(command, escaped));
      EXPECT_TRUE(std::holds_alternative<Cli>(outcome))
          << testing::describe(minimal(command, escaped)) << ": " << testing::describe(outcome);
    }
  }
}

// `--opt=` is the empty text: a value of a text option, an invalid value of
// a number option, never the next word; and the help flag after it is still
// a help request. The option without '=' at the end lacks its value, and a
// word that begins with '-' does not give it one.
TEST(ReadingRules, EveryOptionGivenEmptyOrNoValue) {
  int options = 0;
  for (const Command& command : leaf_commands()) {
    for (const ArgDecl& arg : command.decl->args) {
      if (arg.form != ArgForm::kOption || arg.type == ArgType::kFlag) continue;
      ++options;
      const std::string name = long_option_name(arg.id);
      const std::vector<std::string> base = minimal(command, false, &arg);
      const std::vector<std::string> empty = plus(base, {name + "="});
      if (is_number(arg.type)) {
        expect_error(empty, ParseErrorKind::kInvalidValue, name + ": '' is not a decimal");
      } else {
        const bool optional = arg.type != ArgType::kText;
        expect_record(empty, std::string(arg.id) + (optional ? ": Some(\"\")" : ": \"\""));
      }
      const std::vector<std::string> then_help = plus(base, {name + "=", "--help"});
      EXPECT_TRUE(std::holds_alternative<HelpOutcome>(parse(then_help)))
          << testing::describe(then_help);
      const std::string missing = name + ": 1 required " + value_name(arg.id) + " missing";
      expect_error(plus(base, {name}), ParseErrorKind::kInvalidValue, missing);
      expect_error(plus(base, {name, "-5"}), ParseErrorKind::kInvalidValue, missing);
    }
  }
  EXPECT_EQ(options, 14);
}

TEST(ReadingRules, EveryFlagRefusesAValue) {
  int flags = 0;
  for (const Command& command : leaf_commands()) {
    for (const ArgDecl& arg : command.decl->args) {
      if (arg.type != ArgType::kFlag) continue;
      ++flags;
      const std::string name = long_option_name(arg.id);
      for (const char* value : {"", "true", "false", "1"}) {
        expect_error(plus(minimal(command), {name + "=" + value}), ParseErrorKind::kInvalidValue,
                     name + ": a flag takes no value");
      }
    }
  }
  EXPECT_EQ(flags, 22);
}

// A word such as -5 is an option wherever it stands, so in a positional's
// place it is an undeclared argument; after "--" it is that positional's
// value (and a number positional refuses it as an invalid value).
TEST(ReadingRules, EveryPositionalRefusesANegativeNumberUntilDoubleDash) {
  int positionals = 0;
  for (const Command& command : leaf_commands()) {
    expect_error(plus(minimal(command), {"-5"}), ParseErrorKind::kUndeclaredArgument, "-5");
    for (const ArgDecl& arg : command.decl->args) {
      if (arg.form != ArgForm::kPositional || arg.type == ArgType::kTextList) continue;
      ++positionals;
      expect_error(minimal(command, false, &arg, "-5"), ParseErrorKind::kUndeclaredArgument, "-5");
      const std::vector<std::string> escaped = minimal(command, true, &arg, "-5");
      if (is_number(arg.type)) {
        expect_error(escaped, ParseErrorKind::kInvalidValue, "'-5' is not a decimal");
      } else {
        expect_record(escaped, "\"-5\"");
      }
    }
  }
  EXPECT_EQ(positionals, 48);
}

}  // namespace
}  // namespace cli
