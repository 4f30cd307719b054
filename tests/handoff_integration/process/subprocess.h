// The process layer under the tool driver: start one program with its own
// argument vector and environment, capture both output streams, wait for it
// with an optional time limit. One implementation per platform
// (subprocess-posix.cc, subprocess-win32.cc); everything above this header
// is platform-neutral.
//
// Guarantees every implementation gives, because a hung or cross-talking run
// is the worst thing a test driver can do:
//  - The pipes are never inherited by anything but the child they belong to,
//    so runs started from different threads at the same time never hold each
//    other's streams open.
//  - The child's standard input is a pipe that is closed before waiting
//    starts: a child that reads it sees end of input at once.
//  - Both output streams are drained at the same time, so a child that fills
//    one pipe while the other is empty never blocks.
//  - The child runs in its own process group (a job object on Windows); when
//    the time limit expires the whole group is killed, not just the child.
//    On POSIX the group leads a session of its own, without a controlling
//    terminal: a child that opens /dev/tty gets an error instead of being
//    stopped by the suite's terminal, which would hang the run.
//  - Once the child has ended, reading continues only until end of stream or
//    for kDrainGraceAfterExit, whichever comes first; a background process
//    that inherited the pipes cannot hold the run open. What was captured
//    until then is returned.
//  - Each stream stores at most kCaptureCap bytes. Past that the child's
//    output is still read (so it never blocks) but thrown away, and the
//    stream's `*_cut` flag is set. Below the cap the bytes are exact.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

namespace suite {

// How long reading may go on after the child has ended while some other
// process still holds the write end of a pipe.
inline constexpr std::chrono::milliseconds kDrainGraceAfterExit{500};

// Bytes stored per output stream; the rest is drained and dropped.
inline constexpr std::size_t kCaptureCap = std::size_t{64} << 20;

// Exit code of a run that a signal ended: the negated signal number (-9 for
// SIGKILL, -15 for SIGTERM). Normal exit codes are 0..255 on POSIX, so the
// two never collide. A run killed at its time limit therefore reports -9; on
// Windows the job is terminated with that same code, so cases see one value
// everywhere.
inline constexpr int kKilledAtTimeLimitExitCode = -9;

struct ProcessRequest {
  std::filesystem::path program;
  std::vector<std::string> args;  // argv[1..]; argv[0] is the program path
  // Applied in order on top of the inherited environment; a later pair with
  // the same name replaces the earlier value.
  std::vector<std::pair<std::string, std::string>> env_overrides;
  std::optional<std::chrono::milliseconds> time_limit;
  std::size_t capture_cap = kCaptureCap;
};

// The result of one run. The streams are raw bytes, never decoded.
struct ToolRun {
  std::int32_t exit_code = 0;
  std::string stdout_bytes;
  std::string stderr_bytes;
  bool stdout_cut = false;  // more than the cap was written; only the cap is kept
  bool stderr_cut = false;
  bool timed_out = false;  // the time limit expired and the group was killed
  // POSIX: the name of the signal that had stopped the child ("SIGSTOP")
  // when its time limit came, so it waited for a continue that never came;
  // empty otherwise.
  std::string stopped_by;
};

// Why a run gave no result: it could not start (program missing or not
// executable, no pipes), or its end could not be told (its exit status was
// collected by someone else, or reports no end).
struct StartError {
  std::string description;
};

using RunOutcome = std::variant<ToolRun, StartError>;

// Runs the request to its end. Never throws for anything the child does;
// only a failure to start it, or a lost exit status, comes back as
// StartError.
RunOutcome run_process(const ProcessRequest& request);

// The id of the running process (the suite's own).
std::uint64_t current_process_id();

// Copies a program file, keeping its permission bits, through handles that a
// concurrently started child can never inherit. A child that inherits a
// handle still open for writing on the copy would make every exec of the
// copy fail with "text file busy" for as long as that child lives.
void copy_program_file(const std::filesystem::path& from, const std::filesystem::path& to,
                       std::error_code& error);

}  // namespace suite
