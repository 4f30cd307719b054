// Reads an argument vector by the grammar's own reading rules, before the
// command-line parser sees it.
//
// Left to its defaults, the parser reads some words in ways the grammar does
// not allow: `--opt=` reaches for the next word, a flag takes `=true`, a
// word such as `-5` or `---x` counts as a value, `++` and a late `--` hand
// the remaining words back to the level above, `-abc` is a cluster of short
// options, `-m=x` gives "=x", `--opt -x` takes "-x" as the value, and on
// Windows `/opt` is an option. So the words are read here, once, and the
// parser is handed the same command in a plain spelling that leaves it
// nothing to guess: every option it knows by its long name, an option's
// value as the word after it (which the parser takes whatever it looks like),
// every positional value after one `--`.
// The parser then checks values, requirements and conflicts, answers help
// and version, and supplies every text of help and error.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/grammar_error.h"

namespace cli {

struct Reading {
  // The subcommand chosen at each level, as an index into that level's
  // declarations, from the top.
  std::vector<int> path;
  // The parser's built-in `help` was chosen below the last node of `path`.
  bool help_chosen = false;
  // A help flag was read, at any level.
  bool help_flag = false;
  // The top level's version flag was read.
  bool version_flag = false;
  // Nothing followed the program name, or a node that needs a subcommand.
  bool nothing_after_node = false;
  // The command in the plain spelling, program name left out, last word
  // first (the order in which the parser takes words).
  std::vector<std::string> parser_words;
  // Words read as options the level does not declare, and positional values
  // beyond the level's positionals, in command-line order.
  std::vector<std::string> undeclared;
  // The values of the subcommand's text list, in command-line order.
  std::vector<std::string> list_values;
  // The first word that cannot be read (an unknown subcommand name, an
  // option without its value, a flag given one).
  std::optional<GrammarError> error;
};

// `words[0]` is the program name and is not read.
Reading read_words(const std::vector<std::string>& words);

// "unrecognized subcommand 'begin'".
std::string unrecognised_subcommand_message(std::string_view word);

}  // namespace cli
