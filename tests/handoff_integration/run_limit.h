// The ceiling on a tool run that sets no time limit of its own. A tool that
// never exits (a deadlock in a new build) would otherwise hold its case, and
// a suite run directly, for ever.
#pragma once

#include <chrono>
#include <optional>

namespace suite {

// Name of the variable that changes the ceiling: a whole number of seconds,
// "0" for none.
inline constexpr const char* kRunLimitVariable = "KELO_SUITE_RUN_LIMIT";

inline constexpr std::chrono::seconds kDefaultRunCeiling{60};

// The ceiling in force: kDefaultRunCeiling, or what KELO_SUITE_RUN_LIMIT
// says (nothing for "0"). Read once, here and nowhere else. A value that is
// not a whole number of seconds ends every run's case with a message that
// says so (CaseFailure), rather than being guessed at.
std::optional<std::chrono::seconds> run_ceiling();

}  // namespace suite
