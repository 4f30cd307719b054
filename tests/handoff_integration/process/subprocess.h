// The process layer: start a program with its own argument vector and
// environment, or run one to its end with both output streams captured and
// an optional time limit, and say how it ended. Everything a caller needs of
// starting, running and waiting is declared here, with one implementation
// per platform (subprocess-posix.cc, subprocess-win32.cc) and what both
// share in subprocess.cc. What a run leaves behind, and how it is found and
// ended, is process_table.h.
//
// Guarantees of run_process, because a hung or cross-talking run is the
// worst thing a test driver can do:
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
//
// What every started child gets, whoever starts it:
//  - POSIX: argv[0] is the program's path; no shell is involved. The
//    inherited environment with the overrides applied on top (environment.h;
//    names compared byte for byte). No blocked signal, and every signal at
//    its default (see SignalStart), whatever the starting thread has
//    blocked, ignored or caught: a tool run from a repro line in a shell
//    starts the same way. Only the descriptors it is given: every
//    descriptor the suite opens is close-on-exec, so nothing else crosses
//    the exec.
//  - Windows: exactly the handles it is given, listed one by one
//    (PROC_THREAD_ATTRIBUTE_HANDLE_LIST): whatever else the suite holds open
//    as inheritable, a tool never gets, so none can keep a pipe or a file of
//    the suite open. A suspended first thread, so that the caller can put it
//    into its job objects before it runs a single instruction; nothing it
//    starts can then escape them.
#pragma once

#ifdef _WIN32
// Without the rarely used parts of the API (which also keep winsock's old
// header out), and without the min and max macros, which would break
// std::min and std::max. Every Windows file of the suite includes
// <windows.h> through this header.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#endif

#include <algorithm>
#include <array>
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

#include "process/process_state.h"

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

// How long ended processes may take to be gone (one in uninterruptible
// sleep ends when the kernel lets it), at the end of a case and after a
// worker that was killed.
inline constexpr std::chrono::seconds kEndLimit{10};

// A process that was still running when the suite ended it.
struct LeftoverProcess {
  std::uint64_t pid = 0;
  std::string command_line;  // on Windows the program's path
  std::string not_ended;     // why it could not be ended; empty once it was
};

// An operating-system resource (a descriptor, a handle) that closes itself.
// `Traits` says what the resource is:
//   using Type = ...;                  the value type
//   static Type none();                the value of no resource
//   static bool valid(Type value);     whether `value` is an open resource
//   static void close(Type value);
template <typename Traits>
class UniqueResource {
 public:
  using Type = typename Traits::Type;

  UniqueResource() = default;
  explicit UniqueResource(Type value) : value_(value) {}
  UniqueResource(const UniqueResource&) = delete;
  UniqueResource& operator=(const UniqueResource&) = delete;
  UniqueResource(UniqueResource&& other) noexcept
      : value_(std::exchange(other.value_, Traits::none())) {}
  UniqueResource& operator=(UniqueResource&& other) noexcept {
    if (this != &other) {
      reset();
      value_ = std::exchange(other.value_, Traits::none());
    }
    return *this;
  }
  ~UniqueResource() { reset(); }

  Type get() const { return value_; }
  bool valid() const { return Traits::valid(value_); }
  Type release() { return std::exchange(value_, Traits::none()); }
  void reset() {
    if (valid()) Traits::close(value_);
    value_ = Traits::none();
  }

 private:
  Type value_ = Traits::none();
};

#ifdef _WIN32

struct HandleTraits {
  using Type = HANDLE;
  static HANDLE none() { return nullptr; }
  // Some functions give null for no handle, others INVALID_HANDLE_VALUE.
  static bool valid(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
  static void close(HANDLE h) { ::CloseHandle(h); }
};
using UniqueHandle = UniqueResource<HandleTraits>;

#else

struct FdTraits {
  using Type = int;
  static int none() { return -1; }
  static bool valid(int fd) { return fd >= 0; }
  static void close(int fd) { ::close(fd); }
};
using UniqueFd = UniqueResource<FdTraits>;

// The one retry of a system call that a signal interrupted. Every call that
// can fail with EINTR goes through it: it retries on EINTR only and hands
// every other result, errors included, back to the caller with errno as the
// call left it, so no error is ever dropped on the way.
template <typename Call>
auto retry_on_eintr(Call call) {
  for (;;) {
    const auto result = call();
    if (!(result == -1 && errno == EINTR)) return result;
  }
}

// Where the child runs among the processes of the machine.
enum class Grouping {
  kInherit,     // the caller's process group and session
  kNewGroup,    // a process group of its own (pgid = its pid)
  kNewSession,  // a session of its own, which also makes its own group and
                // leaves it without a controlling terminal
};

// The signal dispositions a child starts with. Caught signals are reset by
// the exec itself; ignored ones would be inherited.
enum class SignalStart {
  kDefaults,  // every signal at its default (tools, helpers)
  // What the caller ignores stays ignored, but for SIGPIPE and SIGCHLD: the
  // supervisor's worker keeps a SIGHUP that nohup ignored, and still sees
  // its children end and its broken pipes fail as errors.
  kKeepIgnored,
};

#endif

// What to start, for run_process and the platform's own start alike.
struct ProcessRequest {
  std::filesystem::path program;
  std::vector<std::string> args{};  // argv[1..]; argv[0] is the program path
  // Applied in order on top of the inherited environment; a later pair with
  // the same name replaces the earlier value.
  std::vector<std::pair<std::string, std::string>> env_overrides{};
  // run_process only: when the run is killed, and what it keeps.
  std::optional<std::chrono::milliseconds> time_limit{};
  std::size_t capture_cap = kCaptureCap;

  // Starting only (run_process sets its own): what the child is handed.
#ifdef _WIN32
  // The child's standard input, output and error; each one inheritable and
  // in `inherited` too. Null gives the child none.
  std::array<HANDLE, 3> std_handles{};
  // Every handle the child inherits; each must be inheritable, none twice.
  std::vector<HANDLE> inherited{};
  DWORD creation_flags = 0;  // on top of the suspended start
  // The command line after the program, taken as it is, in place of `args`
  // quoted one by one: the supervisor hands on its own unchanged.
  std::optional<std::wstring> raw_arguments{};
  // This process's environment as it is, `env_overrides` left aside, in
  // place of environment_block(request).
  bool own_environment = false;
#else
  // The descriptors that become the child's standard input, output and
  // error; -1 leaves the caller's own.
  std::array<int, 3> std_fds{-1, -1, -1};
  // Further descriptors the child gets: (descriptor here, number in the
  // child), each number above 2. Everything else stays behind.
  std::vector<std::pair<int, int>> extra_fds{};
  Grouping grouping = Grouping::kNewGroup;
  SignalStart signals = SignalStart::kDefaults;
#endif
};

// How long before a time-limit kill the output is watched, to tell a tool
// that was still writing from one that had gone quiet: this long, and at
// most the second half of the limit, so that what a tool wrote as it
// started never counts.
inline constexpr std::chrono::milliseconds kRecentOutputWindow{1000};
inline std::chrono::milliseconds recent_output_window(std::chrono::milliseconds limit) {
  return std::min(kRecentOutputWindow, limit / 2);
}

// What a run was doing when its time limit came, read just before the kill.
struct AtTimeLimit {
  // Bytes each stream got in the last `window` (recent_output_window)
  // before the kill.
  std::chrono::milliseconds window{};
  std::uint64_t stdout_recent = 0;
  std::uint64_t stderr_recent = 0;
  ProcessTreeState processes;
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
  // What the run started and left running when it ended (process_table.h,
  // left_by_run; on Windows the processes still in its job), by pid (0
  // where the system cannot say which process it is). They are not ended
  // here: the end of the case does that.
  std::vector<LeftoverProcess> left_running;
  // Set with `timed_out`.
  std::optional<AtTimeLimit> at_limit;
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

#ifdef _WIN32

struct StartedProcess {
  UniqueHandle process;
  UniqueHandle thread;  // suspended: ResumeThread lets it run
};

// The suspended child, or why it could not be started: the one place that
// calls CreateProcessW. Its command line is the program's path in quotes
// (a path holds none) and then `raw_arguments` or the quoted `args`; its
// environment is environment_block(request) unless `own_environment`.
std::variant<StartedProcess, std::string> spawn_suspended(const ProcessRequest& request);

// This process's environment with the request's overrides applied, as a
// sorted double-NUL-terminated UTF-16 block. Names compare without ASCII
// case, as Windows does. Inherited entries pass through as the system holds
// them, code unit for code unit: only the overrides (checked to be UTF-8)
// are converted.
std::wstring environment_block(const ProcessRequest& request);

// The system's message for `code`, with the code itself.
std::string windows_error_text(DWORD code);

#else

// The started child's pid, or why it could not be started: the one place
// that calls posix_spawn.
using SpawnOutcome = std::variant<pid_t, std::string>;
SpawnOutcome spawn_process(const ProcessRequest& request);

// The text of an errno value.
std::string errno_text(int error);

// The one place where a wait status becomes the exit code the suite
// reports: a normal exit gives its code (0..255), an end by signal N gives
// -N. Nothing for a status that reports no end (a stopped or continued
// process), which is an error for the caller to report, never a number that
// could be taken for a real exit.
std::optional<std::int32_t> decode_wait_status(int status);

// "SIGINT" for 2, "signal 77" for a number the system has no name for.
std::string signal_name(int signal);

#endif

// How a run ended, in the words of the system it ran on, for run lines,
// failure messages and records. POSIX reports a signal as a negative code
// (decode_wait_status), while on Windows every code is an exit code, and a
// crash's is a status code such as 0xC0000135 that reads as nothing in
// decimal.
struct ExitReport {
  // The exit code as the system gives it: 0..255 on POSIX, the full 32-bit
  // DWORD on Windows. Nothing for a run a signal ended.
  std::optional<std::int64_t> exit;
  // The signal that ended the run (POSIX only).
  std::optional<int> signal;
  // "exit 1"; on POSIX a run a signal ended as "killed by SIGABRT (exit
  // -6)"; on Windows a code with its top bit set as "exit code 0xC0000135
  // (DLL not found)".
  std::string text;
  // The code where a message shows a number: "1", "-6 (killed by SIGABRT)",
  // "0xC0000135 (DLL not found)".
  std::string code;
  // The end in words, set only where it says more than the number (a
  // signal, a Windows code with its top bit set), for records: "killed by
  // SIGABRT (exit -6)", "0xC0000135 (DLL not found)".
  std::optional<std::string> status_name;
};

// `code` as ToolRun::exit_code holds it.
ExitReport exit_report(std::int32_t code);

// A Windows exit code as Windows users know it, for the supervisor's word
// on a worker that did not end by itself and for a run's end above: "exit
// code 0xC0000005 (access violation)" for the status codes the system ends
// a crashed process with, "exit code 4294967287 (-9)" for a code with its
// top bit set otherwise (the same code read as a signed number, as a
// command prompt shows it), "exit code 3" for the rest. Plain text, built
// everywhere so that its tests run on every system.
std::string exit_code_text(std::uint32_t code);

// The id of the running process (the suite's own).
std::uint64_t current_process_id();

// Copies a program file, keeping its permission bits, through handles that a
// concurrently started child can never inherit. A child that inherits a
// handle still open for writing on the copy would make every exec of the
// copy fail with "text file busy" for as long as that child lives.
void copy_program_file(const std::filesystem::path& from, const std::filesystem::path& to,
                       std::error_code& error);

}  // namespace suite
