// What driver_probe asks of the operating system, one file per platform
// (probe_os-posix.cc, probe_os-win32.cc). Also the few process helpers the
// driver's tests need (is a pid running, end it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace probe_os {

// The probe's arguments as UTF-8, program name first (on Windows read as
// UTF-16 from the system, so non-ASCII arguments arrive as the driver sent
// them).
std::vector<std::string> arguments(int argc, char** argv);

// Writes all of `bytes` to stdout (stream 1) or stderr (stream 2); ends the
// process with 90 when that fails.
void write_all(int stream, std::string_view bytes);

// Reads standard input to its end; the byte count.
std::size_t read_stdin_to_end();

// Every environment entry named `name` ("NAME=value"), in order.
std::vector<std::string> environment_entries(std::string_view name);

// Starts a process that holds both output streams, does `work(ms)` and
// exits; its pid, once that process runs. POSIX forks and calls `work`;
// Windows starts the probe (`self`) again as `self started H command ms` on
// the same, inherited handles, so `command` must be the probe command that
// does the same work, and waits until `started H` has said it runs (a
// process start can take seconds under load). `detached`: the process
// leaves the caller's console and process group (Windows: DETACHED_PROCESS
// and CREATE_NEW_PROCESS_GROUP), or its session (POSIX: setsid).
std::int64_t leave_orphan(const std::string& self, const char* command, long ms,
                          void (*work)(long ms), bool detached = false);

// The probe's `started H` on Windows: sets the event with handle value `H`
// that leave_orphan waits on. False where there is no such event (POSIX, or
// a bad handle).
bool report_started(const std::string& handle);

// Opens `file` for reading and keeps it open until the process ends, as a
// search indexer or virus scanner does for a moment: on Windows sharing
// reading and writing, and deletion too when `share_delete` is set. POSIX has
// no sharing modes; the file is only kept open. False when it cannot be
// opened.
bool hold_open(const std::string& file, bool share_delete);

// POSIX: leaves a process in a new session (setsid and a double fork,
// standard streams on /dev/null) that sleeps `ms`, and returns its pid once
// it has detached. Windows: nullopt; the tests that need it are POSIX only.
std::optional<std::int64_t> leave_daemon(long ms);

// The handles or descriptors the probe holds beyond the standard three that
// could be another run's pipes: POSIX every open descriptor above 2, Windows
// every pipe handle other than the standard ones.
std::vector<std::uint64_t> extra_pipe_handles();

// POSIX: "not default:" with each standard signal that is ignored or
// caught ("2=ignored,13=handled"; the probe's own fault signals, which a
// sanitizer catches, left out), then "blocked:" with the blocked signals,
// e.g. "not default:\nblocked:\n" for a plain start. Windows has no signal
// state to show: nullopt.
std::optional<std::string> signal_state();

// POSIX: opens /dev/tty read-write and closes it again; "opened", or the
// error text. Windows has no controlling terminal: nullopt.
std::optional<std::string> open_terminal();

// For the tests: whether `pid` is a running process, and ending it (POSIX:
// SIGKILL; Windows: terminated with the suite's exit code for a killed
// process, kKilledAtTimeLimitExitCode).
bool process_running(std::int64_t pid);
void kill_process(std::int64_t pid);

// The pid of the process that started this one, or 0 when the system does
// not say.
std::int64_t parent_pid();

#ifdef _WIN32
// For the tests: a pipe whose read end is inheritable, so any child started
// with inheritance on and no handle list would take it. Closes on destruction.
class InheritablePipe {
 public:
  InheritablePipe();
  ~InheritablePipe();
  InheritablePipe(const InheritablePipe&) = delete;
  InheritablePipe& operator=(const InheritablePipe&) = delete;
  std::uint64_t inheritable() const { return read_end_; }

 private:
  std::uint64_t read_end_ = 0;
  std::uint64_t write_end_ = 0;
};
#endif

}  // namespace probe_os
