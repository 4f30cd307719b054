// The argument vectors that the parse tests and the tree-equivalence test
// share: one table, so every row is also held to the whole-tree outcome.
#pragma once

#include <span>
#include <string>
#include <utility>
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

// The rows for the reading rules (parse_cases_reading.cc); parse_cases()
// holds them too.
std::vector<ParseCase> reading_rule_cases();

// Row builders.
inline ParseCase Rec(std::vector<std::string> args, std::string rendering) {
  return {std::move(args), Expect::kRecord, std::move(rendering)};
}
inline ParseCase Err(std::vector<std::string> args, ParseErrorKind kind, std::string contains) {
  return {std::move(args), Expect::kError, std::move(contains), kind};
}
inline ParseCase Help(std::vector<std::string> args, std::string contains) {
  return {std::move(args), Expect::kHelp, std::move(contains)};
}
inline ParseCase Version(std::vector<std::string> args) {
  return {std::move(args), Expect::kVersion, std::string(kVersion)};
}

// "kelo" followed by `args`.
std::vector<std::string> argv_of(const std::vector<std::string>& args);

// "[poll, alpha]", for traces.
std::string describe(const std::vector<std::string>& args);

// Every part of an outcome in one text: its alternative, record rendering,
// help or version text, or error kind and message.
std::string describe(const ParseOutcome& outcome);

}  // namespace cli::testing
