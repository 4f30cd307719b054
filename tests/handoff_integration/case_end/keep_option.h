// The suite's one debugging switch from the environment.
#pragma once

namespace suite {

// Name of the variable; "1" keeps the sandboxes of failing cases.
inline constexpr const char* kKeepVariable = "KELO_SUITE_KEEP";

// Whether KELO_SUITE_KEEP is exactly "1": failing cases then keep their
// sandboxes and write each run's output into them. Read once, here and
// nowhere else: the suite reads no other variable of its own.
bool keep_failed_sandboxes();

}  // namespace suite
