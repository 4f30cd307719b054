// Reads what the parser matched into the neutral match result.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "cli/grammar_error.h"
#include "cli/match.h"
#include "cli/tree.h"

namespace cli {

// After a successful parse: the match result of the root, one level per
// selected subcommand, each value converted to its declared type. The text
// list never goes through the parser: `list_values` are its words, as the
// reading found them. Fails for text that is not UTF-8.
std::variant<MatchResult, GrammarError> capture_match(const CommandTree& tree,
                                                      std::vector<std::string> list_values);

}  // namespace cli
