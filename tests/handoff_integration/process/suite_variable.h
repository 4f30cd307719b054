// The one place the suite reads its own environment variables
// (KELO_SUITE_RECORD, KELO_SUITE_KEEP, KELO_SUITE_RUN_LIMIT,
// KELO_SUITE_IN_PROCESS). One file per
// platform: the C library's narrow environment on Windows is the UTF-16 one
// converted to the process's code page, which turns a folder called
// "rec ж" into "rec ?" before the suite ever sees it.
#pragma once

#include <optional>
#include <string>

namespace suite {

// The variable's value as UTF-8 (POSIX: its bytes as they are), or nothing
// when it is not set.
std::optional<std::string> suite_variable(const char* name);

}  // namespace suite
