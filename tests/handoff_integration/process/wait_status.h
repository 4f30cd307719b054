// The one place where a POSIX wait status becomes the exit code the suite
// reports: a normal exit gives its code (0..255), an end by signal N gives
// -N, so the two never collide (-9 for SIGKILL, also for a run killed at
// its time limit).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace suite {

// The exit code for `status` as waitpid() filled it in, or nothing for a
// status that reports no end (a stopped or continued process) and so
// cannot be turned into an exit code. Nothing is an error for the caller
// to report, never a number that could be taken for a real exit.
std::optional<std::int32_t> decode_wait_status(int status);

// "SIGINT" for 2, "signal 77" for a number the system has no name for.
std::string signal_name(int signal);

}  // namespace suite
