// parse_command_line: routes an argument vector to the part of the tree it
// needs, lets the parser match it, and turns the result into a record, a
// help or version outcome, or an error with its kind.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/capture.h"
#include "cli/cli.h"
#include "cli/fill.h"
#include "cli/grammar.h"
#include "cli/parse_internal.h"
#include "cli/tree.h"

namespace cli {
namespace {

bool option_like(std::string_view word) { return word.size() > 1 && word.front() == '-'; }

// Whether some word could be read as the top level's version flag: words
// handed back to the top level ("++", or "--" with no positional left) can
// reach it even after a subcommand. Errs on the side of yes.
bool may_name_version_flag(const std::vector<std::string>& words) {
  for (std::size_t i = 1; i < words.size(); ++i) {
    const std::string_view word = words[i];
    if (word.starts_with("--version")) return true;
    if (option_like(word) && word[1] != '-' && word.find('V') != std::string_view::npos) {
      return true;
    }
  }
  return false;
}

// What the words can reach: with a path, its nodes and the levels below
// them; the whole tree otherwise, or when asked for.
CommandTree build(const std::vector<std::string>& words, std::span<const int> path, TreeMode mode) {
  if (mode == TreeMode::kWhole || path.empty()) return build_command_tree({});
  return build_command_tree(path, may_name_version_flag(words));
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
    return ParseErrorKind::kInvalidValue;  // includes an option left without its value
  }
  return ParseErrorKind::kUndeclaredArgument;  // ExtrasError and anything unforeseen
}

ParseError classify(const CLI::ParseError& error, const CommandTree& tree) {
  ParseErrorKind kind = kind_of(error);
  std::string message = error.what();
  if (kind == ParseErrorKind::kMissingRequiredArgument) {
    // The parser checks requirements before leftovers, but a stray word is
    // the more useful report: `live --all` names --all, not the missing
    // subcommand.
    for (const CLI::App* app = tree.app.get(); app != nullptr;) {
      if (!app->get_prefix_command() && app->remaining_size() > 0) {
        kind = ParseErrorKind::kUndeclaredArgument;
        message = CLI::ExtrasError(app->get_name(), app->remaining()).what();
        break;
      }
      const std::vector<CLI::App*> selected = app->get_subcommands();
      app = selected.empty() ? nullptr : selected.front();
    }
  }
  return ParseError{kind, with_usage(message, deepest_selected(*tree.app))};
}

ParseError unrecognised(std::string_view word, const CLI::App& level) {
  return ParseError{ParseErrorKind::kUnrecognisedSubcommand,
                    with_usage("unrecognized subcommand '" + std::string(word) + "'", level)};
}

// The built-in `help` of a level: that level's help, or with a name after
// it, the named subcommand's help.
std::optional<ParseOutcome> help_request(const CommandTree& tree) {
  const BuiltCommand* level = &tree.root;
  for (std::vector<CLI::App*> selected = level->app->get_subcommands(); !selected.empty();
       selected = level->app->get_subcommands()) {
    if (selected.front() == level->help) {
      const std::vector<std::string>& named = level->help->get_option("SUBCOMMAND")->results();
      if (named.empty()) return HelpOutcome{help_text(*level->app)};
      for (const CLI::App* sub : level->app->get_subcommands({})) {
        if (sub->check_name(named.front())) return HelpOutcome{help_text(*sub)};
      }
      return unrecognised(named.front(), *level->app);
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

ParseOutcome match_and_fill(const std::vector<std::string>& words, const CommandTree& tree) {
  try {
    tree.app->parse(std::vector<std::string>(words.rbegin(), words.rend() - 1));
  } catch (const CLI::CallForHelp&) {
    return HelpOutcome{help_text(deepest_selected(*tree.app))};
  } catch (const CLI::CallForVersion&) {
    return VersionOutcome{std::string(kVersion)};
  } catch (const CLI::ParseError& error) {
    return classify(error, tree);
  }
  if (std::optional<ParseOutcome> help = help_request(tree)) return std::move(*help);

  std::variant<MatchResult, ParseError> captured = capture_match(tree);
  if (ParseError* error = std::get_if<ParseError>(&captured)) return std::move(*error);
  Filled<Cli> filled = fill_cli(std::get<MatchResult>(captured));
  if (FillError* error = std::get_if<FillError>(&filled)) {
    // Unreachable from a command line; the usage comes from a fresh tree.
    const CommandTree fresh = build_command_tree({});
    return ParseError{error->kind, with_usage(error->message, *fresh.app)};
  }
  return std::move(std::get<Cli>(filled));
}

}  // namespace

ParseOutcome parse_command_line(const std::vector<std::string>& words, TreeMode mode) {
  // Walk the words that name subcommands, as far as the declarations go,
  // to learn which nodes the parse can reach.
  std::vector<int> path;
  std::span<const SubcommandDecl> level = top_level_commands();
  for (std::size_t i = 1;; ++i) {
    if (i >= words.size()) {
      // Nothing after the program name, or after a node that needs a
      // subcommand: its help is the answer.
      const CommandTree tree = build(words, path, mode);
      return ParseError{ParseErrorKind::kHelpShown, help_text(*node_at(tree, path).app)};
    }
    const std::string& word = words[i];
    const int index = find_subcommand(level, word, /*with_alias=*/true);
    if (index < 0) {
      // `help` and options are the parser's to judge, on this level built
      // whole; any other word names no subcommand here.
      if (word == "help" || option_like(word)) break;
      const CommandTree tree = build(words, path, mode);
      return unrecognised(word, *node_at(tree, path).app);
    }
    path.push_back(index);
    level = level[static_cast<std::size_t>(index)].subcommands;
    if (level.empty()) break;
  }
  const CommandTree tree = build(words, path, mode);
  return match_and_fill(words, tree);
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
