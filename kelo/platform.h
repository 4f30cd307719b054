// The few things the tool asks of the operating system, one implementation
// file per platform (`*-posix.cc`, `*-win32.cc`), chosen by the build.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace kelo {

// --- arguments-*.cc
// The command line as UTF-8 words, program name first. POSIX: argv as given.
// Windows: the UTF-16 command line converted, so that characters outside the
// ANSI code page survive.
std::vector<std::string> command_line_words(int argc, char** argv);

// --- running_executable-*.cc
// The absolute path of the file this process was started from, or nullopt.
std::optional<std::filesystem::path> running_executable_path();

// --- trampoline-*.cc
// Hands the invocation to `target` with the same arguments (`args`, without
// the program name) and this environment plus ZIB_TRAMPOLINE_GUARD=1, so the
// target runs the command itself instead of forwarding again. Replaces this
// process (on Windows: runs the target, waits and exits with its code);
// returns only when that failed, with the reason.
std::string forward_invocation(const std::filesystem::path& target,
                               const std::vector<std::string>& args);

// --- liveness-*.cc
// True when `pid` names a running process. Values no process can have (zero,
// negatives, anything past the platform's range) are never alive and are
// refused before the system is asked, since on POSIX kill(0, ...) and
// kill(-1, ...) address whole groups of processes.
bool process_alive(std::int64_t pid) noexcept;
std::int64_t current_process_id() noexcept;

// --- move_file-*.cc
enum class MoveOutcome { kMoved, kDestinationExists, kFailed };
// Moves one file (not a directory) to `to` unless something already exists
// there; never replaces an existing file, even against a concurrent writer.
MoveOutcome move_file_no_replace(const std::filesystem::path& from, const std::filesystem::path& to,
                                 std::error_code& error);

// --- stop_signals-*.cc
// While an instance lives, the requests to stop a process (SIGTERM, SIGINT,
// SIGHUP; console control events on Windows) no longer end it abruptly but
// wake wait() instead, so a long poll can end cleanly. One at a time.
class StopSignals {
 public:
  enum class Wake { kTimedOut, kStopRequested };

  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // Waits until a stop is requested or `limit` has passed (no limit: wait for
  // the stop request only).
  Wake wait(std::optional<std::chrono::seconds> limit);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace kelo
