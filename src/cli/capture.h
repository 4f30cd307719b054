// Reads what the parser matched into the neutral match result.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "cli/cli.h"
#include "cli/match.h"
#include "cli/tree.h"

namespace cli {

// After a successful parse: the match result of the root, one level per
// selected subcommand, each value converted to its declared type. Fails
// for text that is not UTF-8 and for an option-like word in front of a
// trailing list.
std::variant<MatchResult, ParseError> capture_match(const CommandTree& tree);

// The trailing list's words, from what the parser handed back unparsed:
// the first "--" before any value only ends option recognition; an
// option-like word before the first value is undeclared; the first value
// and every later word, whatever it looks like, belong to the list.
// Returns the offending word in `undeclared` when there is one.
std::vector<std::string> trailing_values(const std::vector<std::string>& unparsed,
                                         std::string* undeclared);

}  // namespace cli
