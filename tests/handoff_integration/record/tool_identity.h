// Which suite tests which tool: the first lines of every run of the suite,
// so that a log says what its passes and failures are the result of.
#pragma once

#include <filesystem>
#include <string>

namespace suite {

// The suite's version: the project's version and, in a git checkout, the
// commit it was configured at. Records carry it too.
const char* suite_version();

// Two lines: the suite's version, then the tool's path, size and the
// SHA-256 of its bytes; for a tool too large to hash at every start, its
// modification time instead.
std::string tool_identity_lines(const std::filesystem::path& tool);

}  // namespace suite
