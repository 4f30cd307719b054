// The argument vectors that the parse tests and the tree-equivalence test
// share: one table, so every row is also held to the whole-tree outcome.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "cli/cli.h"

namespace cli::testing {

enum class Expect { kRecord, kError, kHelp, kVersion };

struct ParseCase {
  std::vector<std::string> args;  // the words after the program name
  Expect expect;
  // kRecord: the exact rendering of the Cli; kError and kHelp: a text the
  // message or help must contain.
  std::string detail;
  ParseErrorKind kind = ParseErrorKind::kHelpShown;  // kError only
};

std::span<const ParseCase> parse_cases();

// "kelo" followed by `args`.
std::vector<std::string> argv_of(const std::vector<std::string>& args);

// "[poll, alpha]", for traces.
std::string describe(const std::vector<std::string>& args);

// Every part of an outcome in one text: its alternative, record rendering,
// help or version text, or error kind and message.
std::string describe(const ParseOutcome& outcome);

}  // namespace cli::testing
