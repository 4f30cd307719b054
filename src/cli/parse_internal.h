// Parsing with a chosen tree size, for the tests and the benchmark that
// hold the partial tree to the outcomes of the whole one.
#pragma once

#include <string>
#include <vector>

#include "cli/cli.h"

namespace cli {

enum class TreeMode {
  kPartial,  // only the nodes the argument vector names; what parse_command_line uses
  kWhole,    // every node, whatever the argument vector names
};

ParseOutcome parse_command_line(const std::vector<std::string>& words, TreeMode mode);

}  // namespace cli
