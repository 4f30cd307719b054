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

#include "platform/environment.h"
#include "platform/long_path.h"

namespace kelo {

// --- arguments-*.cc
// The command line, program name first, twice: as UTF-8 words for the parser,
// and as the system gave it, for handing on unchanged to another program.
// POSIX: argv as given, both times. Windows: the UTF-16 command line, so that
// characters outside the ANSI code page survive, and so that a word that is
// not valid UTF-16 (a lone surrogate) reaches a forwarded run as it came.
struct CommandLine {
  std::vector<std::string> words;
  std::vector<std::filesystem::path::string_type> native_words;
};
CommandLine read_command_line(int argc, char** argv);

// --- environment-*.cc
// The variable naming the home directory: HOME, or USERPROFILE on Windows.
const char* home_variable();
// The value of an environment variable as UTF-8 (the platform library's,
// which on Windows reads the UTF-16 block, so that "José" survives).
using platform::environment_variable;

// --- file_system-*.cc
// File operations that also work past the classic 260-character limit of
// Windows paths. They take paths in their ordinary form and give the system
// extended_length_path() of each. None follows a link at the end of a path.

// The form of `path` to hand the system (platform/long_path.h): on
// Windows the extended-length form, which no length limit applies to.
using ::platform::extended_length_path;

struct DirectoryEntry {
  std::filesystem::path path;       // the listed directory joined with the entry's name
  std::filesystem::file_type type;  // of the entry itself: a link is file_type::symlink
};
// The entries of `dir` other than "." and "..", in no particular order.
std::vector<DirectoryEntry> list_directory(const std::filesystem::path& dir,
                                           std::error_code& error);

// The type of what is at `path`, without following a link:
// file_type::not_found when nothing is there, file_type::none when it cannot
// be told.
std::filesystem::file_type entry_type(const std::filesystem::path& path);

// Creates one directory. False, without an error, when something of any type
// already has the name: creating is what claims a name.
bool make_directory(const std::filesystem::path& path, std::error_code& error);
// Creates a directory and its missing parents; an existing directory is
// fine. Throws std::filesystem::filesystem_error.
void make_directories(const std::filesystem::path& path);
// Removes a file, a link or an empty directory. Nothing there is no error.
void remove_entry(const std::filesystem::path& path, std::error_code& error);
// Removes `path` and, when it is a directory, everything in it; a link in it
// is removed, never followed. Nothing there is no error.
void remove_tree(const std::filesystem::path& path, std::error_code& error);
// Renames the file `from` to `to`, replacing a file already at `to`.
void replace_file(const std::filesystem::path& from, const std::filesystem::path& to,
                  std::error_code& error);

// --- running_executable-*.cc
// The absolute path of the file this process was started from, or nullopt.
std::optional<std::filesystem::path> running_executable_path();

// --- trampoline-*.cc
// Hands the invocation to `target` with the same arguments (`args`: the
// native words of the command line, without the program name) and this
// environment plus ZIB_TRAMPOLINE_GUARD=1, so the target runs the command
// itself instead of forwarding again. Replaces this process (on Windows: runs
// the target, waits and exits with its code); returns only when that failed,
// with the reason.
std::string forward_invocation(const std::filesystem::path& target,
                               const std::vector<std::filesystem::path::string_type>& args);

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
