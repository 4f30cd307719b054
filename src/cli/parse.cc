// parse_command_line: routes an argument vector to the part of the tree it
// needs, lets the parser match it, and turns the result into a record, a
// help or version outcome, or an error with its kind. Every step below
// reports an error without usage; the usage line of the level the words
// reached is added once, at the end.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "cli/capture.h"
#include "cli/cli.h"
#include "cli/fill.h"
#include "cli/grammar.h"
#include "cli/grammar_error.h"
#include "cli/parse_internal.h"
#include "cli/read.h"
#include "cli/tree.h"

namespace cli {
namespace {

// What the words reach: with a path, its nodes and the levels below them;
// the whole tree otherwise, or when asked for.
CommandTree build(const Reading& reading, TreeMode mode) {
  if (mode == TreeMode::kWhole || reading.path.empty()) return build_command_tree({});
  return build_command_tree(reading.path, reading.version_flag);
}

// The built node that `path` names; the root for an empty path.
const BuiltCommand& node_at(const CommandTree& tree, std::span<const int> path) {
  const BuiltCommand* node = &tree.root;
  std::span<const SubcommandDecl> level = top_level_commands();
  for (const int index : path) {
    const SubcommandDecl* decl = &level[static_cast<std::size_t>(index)];
    for (const BuiltCommand& child : node->children) {
      if (child.decl == decl) node = &child;
    }
    level = decl->subcommands;
  }
  return *node;
}

ParseErrorKind kind_of(const CLI::ParseError& error) {
  if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr) {
    return ParseErrorKind::kMissingRequiredArgument;
  }
  if (dynamic_cast<const CLI::ExcludesError*>(&error) != nullptr) {
    return ParseErrorKind::kConflictingArguments;
  }
  if (dynamic_cast<const CLI::ValidationError*>(&error) != nullptr ||
      dynamic_cast<const CLI::ConversionError*>(&error) != nullptr ||
      dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
    return ParseErrorKind::kInvalidValue;  // includes an option given twice
  }
  return ParseErrorKind::kUndeclaredArgument;  // ExtrasError and anything unforeseen
}

GrammarError classify(const CLI::ParseError& error) {
  return GrammarError{kind_of(error), error.what()};
}

// Words the command does not take. They are reported ahead of the parser's
// own checks, since each such word shifts what the words after it mean; only
// a help or version request goes before them.
GrammarError undeclared(const std::vector<std::string>& words) {
  // The parser's message lists the words last first.
  const std::vector<std::string> last_first(words.rbegin(), words.rend());
  return GrammarError{ParseErrorKind::kUndeclaredArgument, CLI::ExtrasError(last_first).what()};
}

// What the words come to: the outcome the caller gets, or an error that
// still lacks its usage line.
using Answer = std::variant<ParseOutcome, GrammarError>;

// The built-in `help` of a level: that level's help, or with a name after
// it, the named subcommand's help.
std::optional<Answer> help_request(const CommandTree& tree) {
  const BuiltCommand* level = &tree.root;
  for (std::vector<CLI::App*> selected = level->app->get_subcommands(); !selected.empty();
       selected = level->app->get_subcommands()) {
    if (selected.front() == level->help) {
      const std::vector<std::string>& named = level->help->get_option("SUBCOMMAND")->results();
      if (named.empty()) return HelpOutcome{help_text(*level->app)};
      for (const CLI::App* sub : level->app->get_subcommands({})) {
        if (sub->check_name(named.front())) return HelpOutcome{help_text(*sub)};
      }
      return GrammarError{ParseErrorKind::kUnrecognisedSubcommand,
                          unrecognised_subcommand_message(named.front())};
    }
    const BuiltCommand* next = nullptr;
    for (const BuiltCommand& child : level->children) {
      if (child.app == selected.front()) next = &child;
    }
    if (next == nullptr) return std::nullopt;
    level = next;
  }
  return std::nullopt;
}

Answer match_and_fill(Reading& reading, const CommandTree& tree) {
  try {
    tree.app->parse(reading.parser_words);
  } catch (const CLI::CallForHelp&) {
    return HelpOutcome{help_text(deepest_selected(*tree.app))};
  } catch (const CLI::CallForVersion&) {
    return VersionOutcome{std::string(kVersion)};
  } catch (const CLI::ParseError& error) {
    // The parser checks values before it looks at its help flags; a user
    // who asks for help gets it, whatever the values.
    if (reading.help_flag) return HelpOutcome{help_text(deepest_selected(*tree.app))};
    if (!reading.undeclared.empty()) return undeclared(reading.undeclared);
    return classify(error);
  }
  if (!reading.undeclared.empty()) return undeclared(reading.undeclared);
  if (std::optional<Answer> help = help_request(tree)) return std::move(*help);

  std::variant<MatchResult, GrammarError> captured =
      capture_match(tree, std::move(reading.list_values));
  if (GrammarError* error = std::get_if<GrammarError>(&captured)) return std::move(*error);
  Filled<Cli> filled = fill_cli(std::get<MatchResult>(captured));
  if (GrammarError* error = std::get_if<GrammarError>(&filled)) return std::move(*error);
  return std::move(std::get<Cli>(filled));
}

Answer answer(Reading& reading, const CommandTree& tree, const BuiltCommand& reached) {
  if (reading.error) return std::move(*reading.error);
  if (reading.nothing_after_node) {
    // Nothing after the program name, or after a node that needs a
    // subcommand: its help is the answer.
    return ParseError{ParseErrorKind::kHelpShown, help_text(*reached.app)};
  }
  return match_and_fill(reading, tree);
}

// The level whose usage an error shows: the one the words reached, which is
// the built-in `help` once that was chosen. A name that `help` cannot
// explain names none of the node's subcommands, so it shows the node's.
const CLI::App& usage_level(const GrammarError& error, const Reading& reading,
                            const BuiltCommand& reached) {
  if (reading.help_chosen && error.kind != ParseErrorKind::kUnrecognisedSubcommand) {
    return *reached.help;
  }
  return *reached.app;
}

}  // namespace

ParseOutcome parse_command_line(const std::vector<std::string>& words, TreeMode mode) {
  Reading reading = read_words(words);
  const CommandTree tree = build(reading, mode);
  const BuiltCommand& reached = node_at(tree, reading.path);
  Answer answered = answer(reading, tree, reached);
  if (ParseOutcome* outcome = std::get_if<ParseOutcome>(&answered)) return std::move(*outcome);
  const GrammarError& error = std::get<GrammarError>(answered);
  return ParseError{error.kind, with_usage(error.message, usage_level(error, reading, reached))};
}

ParseOutcome parse_command_line(const std::vector<std::string>& words) {
  return parse_command_line(words, TreeMode::kPartial);
}

std::string_view kind_name(ParseErrorKind kind) {
  switch (kind) {
    case ParseErrorKind::kHelpShown:
      return "help shown";
    case ParseErrorKind::kUnrecognisedSubcommand:
      return "unrecognised subcommand";
    case ParseErrorKind::kUndeclaredArgument:
      return "undeclared argument";
    case ParseErrorKind::kMissingRequiredArgument:
      return "missing required argument";
    case ParseErrorKind::kConflictingArguments:
      return "conflicting arguments";
    case ParseErrorKind::kInvalidValue:
      return "invalid value";
    case ParseErrorKind::kMissingSubcommand:
      return "missing subcommand";
    case ParseErrorKind::kInvalidSubcommand:
      return "invalid subcommand";
  }
  return "unknown";
}

}  // namespace cli
