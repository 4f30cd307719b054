// The kelo command grammar: parse an argument vector into a typed record.
//
// Parsing prints nothing and reads nothing; help and version requests come
// back as outcomes of their own so the caller decides where they go.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/records.h"

namespace cli {

inline constexpr std::string_view kVersion = "1.11.24";

struct HelpOutcome {
  std::string text;
};

struct VersionOutcome {
  std::string text;  // kVersion
};

enum class ParseErrorKind {
  kHelpShown,               // nothing after a node that needs a subcommand: its help is the message
  kUnrecognisedSubcommand,  // a word that names no subcommand
  kUndeclaredArgument,      // an option the subcommand does not declare, or one positional too many
  kMissingRequiredArgument,
  kConflictingArguments,
  kInvalidValue,
  // Kinds that only filling a record from a foreign match result produces.
  kMissingSubcommand,
  kInvalidSubcommand,
};

struct ParseError {
  ParseErrorKind kind;
  std::string message;  // the parser's message, completed with the usage text
};

using ParseOutcome = std::variant<Cli, HelpOutcome, VersionOutcome, ParseError>;

// `words[0]` is the program name and is never matched. Each call builds its
// own parser tree (only the part the words reach), so calls may run on
// several threads at once.
ParseOutcome parse_command_line(const std::vector<std::string>& words);

// A short English name of the kind, for messages ("invalid value").
std::string_view kind_name(ParseErrorKind kind);

// True for exactly the 31 top-level subcommand names (not for aliases).
bool is_known_subcommand(std::string_view name);

// The subcommand name a record was parsed from ("poll", "amend-signoff").
std::string_view subcommand_name(const Commands& command);
std::string_view subcommand_name(const LiveCommands& command);

// One-line renderings used in failure messages.
std::string render(const Cli& cli);                          // renders `command`: None / Some(...)
std::string render(const std::optional<Commands>& command);  // None / Some(...)
std::string render(const Commands& command);
std::string render(const LiveCommands& command);

}  // namespace cli
