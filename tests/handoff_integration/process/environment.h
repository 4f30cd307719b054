// Building a child's environment: the parent's entries with the run's
// overrides applied on top. Pure, so both platform layers share it and it
// can be tested without starting anything.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace suite {

// POSIX compares variable names byte for byte; Windows ignores ASCII case.
enum class EnvNameMatch { kExact, kIgnoreAsciiCase };

// The name part of a "NAME=value" entry. Windows keeps per-drive entries
// such as "=C:=C:\dir" whose name starts with '=', so the separator is the
// first '=' after the first character.
std::string_view env_entry_name(std::string_view entry);

// Returns `inherited` ("NAME=value" entries, in order) with each override
// applied in turn: an override replaces the entry with its name in place
// (dropping any further duplicates of it) or is appended. A later override
// of the same name therefore replaces an earlier one, and the result holds
// every name at most once if the overrides touched it.
std::vector<std::string> merge_environment(
    std::vector<std::string> inherited,
    const std::vector<std::pair<std::string, std::string>>& overrides, EnvNameMatch match);

// Empty, or why a run cannot carry its arguments and environment values
// unchanged: a NUL ends a C string and a Windows command line alike, so all
// after it would be dropped without a word. Names the argument (counted from
// 1, after the program) or the variable, and where the NUL sits.
std::string nul_in_run_text(const std::vector<std::string>& args,
                            const std::vector<std::pair<std::string, std::string>>& overrides);

}  // namespace suite
