// The suite's switch for keeping the sandboxes of failing cases.
#pragma once

namespace suite {

// Name of the variable; "1" keeps the sandboxes of failing cases.
inline constexpr const char* kKeepVariable = "KELO_SUITE_KEEP";

// Whether KELO_SUITE_KEEP is exactly "1": failing cases then keep their
// sandboxes and write each run's output into them. Read once, here and
// nowhere else (the suite's other variables, KELO_SUITE_RUN_LIMIT and
// KELO_SUITE_RECORD, are each read in one place too).
bool keep_failed_sandboxes();

}  // namespace suite
