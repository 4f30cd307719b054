// Filling records from a match result.
//
// The parser enforces required arguments, fills defaults and gives every
// flag a value before filling starts, so the errors below only arise from a
// match result this grammar did not produce itself.
#pragma once

#include <string_view>
#include <variant>

#include "cli/cli.h"
#include "cli/grammar_error.h"
#include "cli/match.h"

namespace cli {

inline constexpr std::string_view kMissingSubcommandMessage =
    "a subcommand is required but one was not provided";

// An error's kind is kMissingSubcommand, kInvalidSubcommand or
// kMissingRequiredArgument.
template <class T>
using Filled = std::variant<T, GrammarError>;

// `level` is the match result of the node whose chosen subcommand selects
// the variant: the root for Commands, `live` for LiveCommands. Values are
// moved out of the match result. A value of another type than its field
// asks for is a defect of the grammar and throws std::logic_error.
Filled<Commands> fill_commands(MatchResult& level);
Filled<LiveCommands> fill_live_commands(MatchResult& level);

// `command` is absent when the root names no subcommand, or one that
// is_known_subcommand rejects.
Filled<Cli> fill_cli(MatchResult& root);

}  // namespace cli
