// Every exit status of the tool, in one place.
//
// 0, 1, 2 and 42 carry meaning to callers (a wrapper reads 2 as "defer", the
// copy that started a handoff child reads 42 as "the child bubbled the handoff
// up"), so the tool's own failures use codes far from them, taken from the
// BSD sysexits convention.
#pragma once

namespace kelo {

// What a handoff child returns when it finds a handoff pending: it leaves the
// forwarding to the copy that started it.
inline constexpr int HANDOFF_DEFER_EXIT_CODE = 42;

enum class ExitCode : int {
  kOk = 0,
  kRefused = 1,  // a duplicate listener was refused, or whoami found no perch
  kDefer = 2,    // a poll under a wrapper defers to a pending handoff
  kHandoffDefer = HANDOFF_DEFER_EXIT_CODE,
  kUsage = 64,         // the command line did not parse, or an agent id was rejected
  kNotAvailable = 69,  // a subcommand this build parses but does not carry out
  kIoError = 74,       // the data directory could not be found, read or written
};

constexpr int to_int(ExitCode code) { return static_cast<int>(code); }

}  // namespace kelo
