// The suite's switch for keeping the sandboxes of failing cases.
#pragma once

#include <string>

namespace suite {

// Name of the variable; "1" keeps the sandboxes of failing cases, "0",
// empty or unset removes them (suite_switch.h).
inline constexpr const char* kKeepVariable = "KELO_SUITE_KEEP";

// Whether KELO_SUITE_KEEP is "1": failing cases then keep their sandboxes
// and write each run's output into them. Read once, through
// suite_variable() like the suite's other variables. A value it does not
// know counts as off here; keep_option_problem() names it, and the suite
// refuses to start with it.
bool keep_failed_sandboxes();

// The message for a KELO_SUITE_KEEP the suite does not know, or empty.
std::string keep_option_problem();

}  // namespace suite
