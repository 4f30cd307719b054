// The process layer on POSIX: starting a program (posix_spawn, the one
// place that calls it), running one in a session of its own with a single
// poll() loop that drains both pipes and notices the child's end (through a
// pidfd on Linux, by asking between reads elsewhere), and the one decoding
// of how it ended. The driver's runs, the verdict runner's suites and the
// supervisor's worker all start here.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <limits>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <utility>
#include <variant>

#include "process/environment.h"
#include "process/process_table.h"
#include "process/stream_capture.h"
#include "process/subprocess.h"

extern char** environ;

namespace suite {
namespace {

class SpawnSetup {
 public:
  SpawnSetup() {
    init_actions_ = ::posix_spawn_file_actions_init(&actions_);
    init_attr_ = ::posix_spawnattr_init(&attr_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
  ~SpawnSetup() {
    if (init_attr_ == 0) ::posix_spawnattr_destroy(&attr_);
    if (init_actions_ == 0) ::posix_spawn_file_actions_destroy(&actions_);
  }

  // Returns 0 or an errno value; the first call that fails decides.
  int configure(const ProcessRequest& request) {
    int rc = init_actions_ != 0 ? init_actions_ : init_attr_;
    for (int target = 0; target < 3 && rc == 0; ++target) {
      const int fd = request.std_fds[static_cast<std::size_t>(target)];
      if (fd >= 0) rc = ::posix_spawn_file_actions_adddup2(&actions_, fd, target);
    }
    for (const auto& [fd, target] : request.extra_fds) {
      if (rc == 0) rc = ::posix_spawn_file_actions_adddup2(&actions_, fd, target);
    }
    sigset_t none;
    sigset_t defaults;
    sigemptyset(&none);
    if (request.signals == SignalStart::kDefaults) {
      sigfillset(&defaults);
    } else {
      sigemptyset(&defaults);
      sigaddset(&defaults, SIGPIPE);
      sigaddset(&defaults, SIGCHLD);
    }
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (rc == 0) rc = ::posix_spawnattr_setsigmask(&attr_, &none);
    if (rc == 0) rc = ::posix_spawnattr_setsigdefault(&attr_, &defaults);
    switch (request.grouping) {
      case Grouping::kInherit:
        break;
      case Grouping::kNewGroup:
        flags |= POSIX_SPAWN_SETPGROUP;
        if (rc == 0) rc = ::posix_spawnattr_setpgroup(&attr_, 0);
        break;
      case Grouping::kNewSession:
        flags |= POSIX_SPAWN_SETSID;
        break;
    }
    if (rc == 0) rc = ::posix_spawnattr_setflags(&attr_, flags);
    return rc;
  }

  const posix_spawn_file_actions_t* actions() const { return &actions_; }
  const posix_spawnattr_t* attr() const { return &attr_; }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attr_;
  int init_actions_ = 0;
  int init_attr_ = 0;
};

std::vector<char*> null_terminated(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  pointers.reserve(strings.size() + 1);
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// --- running

using Clock = std::chrono::steady_clock;

// While the child runs, the loop asks at least this often whether it has
// ended, and, while output flows, no more often. The answer only matters
// when something else keeps the pipes open after the child has gone.
constexpr std::chrono::milliseconds kExitCheckInterval{20};
constexpr std::size_t kReadChunk = std::size_t{64} << 10;

struct Pipe {
  UniqueFd read;
  UniqueFd write;
};

// Creates a close-on-exec pipe; returns 0 or an errno value.
int make_pipe(Pipe& pipe) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return errno;
  pipe.read = UniqueFd(fds[0]);
  pipe.write = UniqueFd(fds[1]);
  return 0;
}

// One output stream being drained.
struct Capture {
  UniqueFd fd;
  StreamCapture bytes;
  bool failed = false;

  void read_once() {
    const std::span<char> room = bytes.room();
    const ssize_t n = ::read(fd.get(), room.data(), room.size());
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) return;
      failed = true;
      fd.reset();
      return;
    }
    if (n == 0) {
      fd.reset();
      return;
    }
    bytes.commit(static_cast<std::size_t>(n));
  }
};

int remaining_ms(Clock::time_point until) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, std::numeric_limits<int>::max()));
}

// A descriptor that becomes readable when `pid` ends (Linux's pidfd, close
// on exec like every descriptor here), or none where the system has none.
// The portable build (KELO_PORTABLE_POSIX) goes without it on Linux too, so
// that the exit check of the other systems is built and tested there.
UniqueFd open_exit_fd(pid_t pid) {
#if defined(SYS_pidfd_open) && !defined(KELO_PORTABLE_POSIX)
  return UniqueFd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
#else
  (void)pid;
  return UniqueFd();
#endif
}

// The signal that stopped `pid` if it is stopped now, else 0. Asked without
// collecting anything (WNOWAIT), and only when the time limit came: the
// runs are never waited for with WUNTRACED, so a stop stays to be seen.
int stop_signal(pid_t pid) {
  siginfo_t info{};
  if (retry_on_eintr([&] {
        return ::waitid(P_PID, static_cast<id_t>(pid), &info, WSTOPPED | WNOHANG | WNOWAIT);
      }) != 0) {
    return 0;
  }
  return info.si_pid == pid && info.si_code == CLD_STOPPED ? info.si_status : 0;
}

// Drains both captures and waits for `pid`; see subprocess.h for the rules.
// Reading never waits for the exit check. With an exit descriptor the
// child's end is collected the moment it happens; without one it is asked
// for when the pipes are quiet (poll timed out), when both are closed, and
// at most every kExitCheckInterval while output flows. Returns the wait
// status, or nothing when it could not be collected (someone else collected
// the child, e.g. with SIGCHLD ignored).
std::optional<int> drain_and_wait(pid_t pid, std::array<Capture, 2>& captures,
                                  const ProcessRequest& request, bool& timed_out,
                                  std::string& stopped_by, std::optional<AtTimeLimit>& at_limit) {
  std::optional<Clock::time_point> deadline;
  // From here to the deadline the output is counted, for a run that meets
  // it: the totals at the start of that window.
  std::optional<Clock::time_point> window_start;
  std::optional<std::array<std::uint64_t, 2>> totals_at_window;
  const auto start = Clock::now();
  if (request.time_limit) {
    deadline = start + *request.time_limit;
    window_start = *deadline - recent_output_window(*request.time_limit);
  }
  std::optional<Clock::time_point> grace_end;  // set once the child has ended
  Clock::time_point next_exit_check = Clock::now() + kExitCheckInterval;
  UniqueFd exit_fd = open_exit_fd(pid);
  const bool exact_exit = exit_fd.valid();
  bool reaped = false;
  int status = 0;
  bool status_known = true;

  auto reap = [&](int flags) {
    const pid_t r = retry_on_eintr([&] { return ::waitpid(pid, &status, flags); });
    if (r == pid) return true;
    if (r == 0) return false;
    status_known = false;  // ECHILD: nothing left to wait for
    return true;
  };

  for (;;) {
    std::array<pollfd, 3> fds{};
    std::array<Capture*, 2> owners{};
    nfds_t count = 0;
    for (Capture& c : captures) {
      if (!c.fd.valid()) continue;
      fds[count] = pollfd{c.fd.get(), POLLIN, 0};
      owners[count++] = &c;
    }
    if (reaped && (count == 0 || Clock::now() >= *grace_end)) break;
    if (count == 0 && !deadline) {
      // Nothing to read and nothing to enforce: just wait for the child.
      reap(0);
      break;
    }
    const nfds_t streams = count;
    if (!reaped && exact_exit) fds[count++] = pollfd{exit_fd.get(), POLLIN, 0};

    int timeout = -1;
    if (reaped) {
      timeout = remaining_ms(*grace_end);
    } else {
      if (!exact_exit) timeout = static_cast<int>(kExitCheckInterval.count());
      if (deadline && !timed_out) {
        const int left = remaining_ms(totals_at_window ? *deadline : *window_start);
        timeout = timeout < 0 ? left : std::min(timeout, left);
      }
    }
    const int ready = ::poll(fds.data(), count, timeout);
    if (ready < 0 && errno != EINTR) {
      for (nfds_t i = 0; i < streams; ++i) {
        owners[i]->failed = true;
        owners[i]->fd.reset();
      }
    }
    // Before this round's reads, which then count as recent.
    if (window_start && !totals_at_window && Clock::now() >= *window_start) {
      totals_at_window = {captures[0].bytes.total(), captures[1].bytes.total()};
    }
    for (nfds_t i = 0; ready > 0 && i < streams; ++i) {
      if (fds[i].revents != 0) owners[i]->read_once();
    }

    const Clock::time_point now = Clock::now();
    const bool exit_due = exact_exit ? ready > 0 && count > streams && fds[streams].revents != 0
                                     : ready <= 0 || streams == 0 || now >= next_exit_check;
    if (!reaped && exit_due) {
      next_exit_check = now + kExitCheckInterval;
      if (reap(WNOHANG)) {
        reaped = true;
        grace_end = now + kDrainGraceAfterExit;
      }
    }
    if (!reaped && deadline && !timed_out && now >= *deadline) {
      // Not reaped, its pid (= the group id) is still ours and cannot
      // have been reused. It may have ended just now, though: run_process
      // counts the kill only when the kill is what ended it.
      if (const int signal = stop_signal(pid); signal != 0) stopped_by = signal_name(signal);
      AtTimeLimit& seen = at_limit.emplace();
      seen.window =
          std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - *window_start);
      if (totals_at_window) {
        seen.stdout_recent = captures[0].bytes.total() - (*totals_at_window)[0];
        seen.stderr_recent = captures[1].bytes.total() - (*totals_at_window)[1];
      }
      seen.processes = read_process_tree_state(static_cast<std::uint64_t>(pid));
      ::kill(-pid, SIGKILL);
      timed_out = true;
    }
  }
  if (!status_known) return std::nullopt;
  return status;
}

// The main processes of the runs under way in this process, so that what
// one run leaves is not taken for what another, still running, started.
class RunUnderWay {
 public:
  explicit RunUnderWay(pid_t pid) : pid_(pid) {
    const std::lock_guard lock(mutex_);
    pids_.push_back(pid);
  }
  RunUnderWay(const RunUnderWay&) = delete;
  RunUnderWay& operator=(const RunUnderWay&) = delete;
  ~RunUnderWay() {
    const std::lock_guard lock(mutex_);
    std::erase(pids_, pid_);
  }
  std::vector<pid_t> others() const {
    const std::lock_guard lock(mutex_);
    std::vector<pid_t> other = pids_;
    std::erase(other, pid_);
    return other;
  }

 private:
  pid_t pid_;
  static inline std::mutex mutex_;
  static inline std::vector<pid_t> pids_;
};

}  // namespace

std::string errno_text(int error) {
  return std::error_code(error, std::generic_category()).message();
}

SpawnOutcome spawn_process(const ProcessRequest& request) {
  std::vector<std::string> argv_strings{request.program.native()};
  argv_strings.insert(argv_strings.end(), request.args.begin(), request.args.end());
  std::vector<char*> argv = null_terminated(argv_strings);

  std::vector<std::string> inherited;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    inherited.emplace_back(*entry);
  }
  std::vector<std::string> env_strings =
      merge_environment(std::move(inherited), request.env_overrides, EnvNameMatch::kExact);
  std::vector<char*> envp = null_terminated(env_strings);

  // A caller whose own 0, 1 or 2 are closed hands over descriptors with
  // those numbers, in any role. Each one goes through a copy above them:
  // the duplications onto 0, 1 and 2 happen in order, so an output on 0
  // would be replaced by the input before it reached 1; and a descriptor
  // duplicated onto its own number keeps its close-on-exec flag where the
  // system follows older POSIX (glibc clears it), so the child would start
  // without that stream. The latter goes for a further descriptor that
  // already has the number it is to have in the child too.
  ProcessRequest placed = request;
  std::vector<UniqueFd> copies;
  auto move_up = [&](int& fd, int target) {
    if (fd < 0 || fd != target) return true;
    copies.emplace_back(::fcntl(fd, F_DUPFD_CLOEXEC, 10));
    fd = copies.back().get();
    return copies.back().valid();
  };
  for (std::size_t i = 0; i < 3; ++i) {
    int& fd = placed.std_fds[i];
    if (fd >= 0 && fd <= STDERR_FILENO && !move_up(fd, fd)) {
      return "cannot prepare the child process: " + errno_text(errno);
    }
  }
  for (auto& [fd, target] : placed.extra_fds) {
    if (!move_up(fd, target)) return "cannot prepare the child process: " + errno_text(errno);
  }

  SpawnSetup setup;
  if (const int error = setup.configure(placed); error != 0) {
    return "cannot prepare the child process: " + errno_text(error);
  }
  pid_t pid = -1;
  if (const int error = ::posix_spawn(&pid, request.program.c_str(), setup.actions(), setup.attr(),
                                      argv.data(), envp.data());
      error != 0) {
    return "cannot start " + request.program.native() + ": " + errno_text(error);
  }
  return pid;
}

std::optional<std::int32_t> decode_wait_status(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return -WTERMSIG(status);
  return std::nullopt;
}

std::string signal_name(int signal) {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 32))
  if (const char* abbrev = ::sigabbrev_np(signal)) return std::string("SIG") + abbrev;
#endif
  return "signal " + std::to_string(signal);
}

// --- running

RunOutcome run_process(const ProcessRequest& request) {
  if (std::string unpassable = nul_in_run_text(request.args, request.env_overrides);
      !unpassable.empty()) {
    return StartError{"cannot start " + request.program.string() + ": " + unpassable};
  }
  std::array<Pipe, 3> pipes;  // stdin, stdout, stderr
  for (Pipe& p : pipes) {
    if (const int error = make_pipe(p); error != 0) {
      return StartError{"cannot create a pipe: " + errno_text(error)};
    }
  }

  ProcessRequest spawn;
  spawn.program = request.program;
  spawn.args = request.args;
  spawn.env_overrides = request.env_overrides;
  spawn.std_fds = {pipes[0].read.get(), pipes[1].write.get(), pipes[2].write.get()};
  spawn.grouping = Grouping::kNewSession;
  const std::vector<ChildProcess> before = own_descendants();
  const SpawnOutcome started = spawn_process(spawn);
  if (const auto* error = std::get_if<std::string>(&started)) return StartError{*error};
  const pid_t pid = std::get<pid_t>(started);
  const RunUnderWay under_way(pid);

  // Only the child may hold these ends; the write end of stdin is closed at
  // once so the child sees end of input.
  pipes[0].read.reset();
  pipes[0].write.reset();
  pipes[1].write.reset();
  pipes[2].write.reset();

  ToolRun run;
  std::array<Capture, 2> captures{
      Capture{std::move(pipes[1].read), StreamCapture(request.capture_cap)},
      Capture{std::move(pipes[2].read), StreamCapture(request.capture_cap)}};
  const std::optional<int> status =
      drain_and_wait(pid, captures, request, run.timed_out, run.stopped_by, run.at_limit);
  const std::optional<std::int32_t> code = status ? decode_wait_status(*status) : std::nullopt;
  if (!code) {
    return StartError{"the exit status of " + request.program.native() +
                      (status ? " could not be decoded: wait status " + std::to_string(*status)
                              : " was collected by someone else")};
  }
  run.exit_code = *code;
  // A child that ended by itself just at the deadline keeps its own end.
  run.timed_out = run.timed_out && *code == kKilledAtTimeLimitExitCode;
  if (!run.timed_out) {
    run.stopped_by.clear();
    run.at_limit.reset();
  }
  run.left_running = left_by_run(pid, before, under_way.others());
  hand_over_streams(run, captures[0].bytes, captures[0].failed, captures[1].bytes,
                    captures[1].failed);
  return run;
}

std::uint64_t current_process_id() { return static_cast<std::uint64_t>(::getpid()); }

void copy_program_file(const std::filesystem::path& from, const std::filesystem::path& to,
                       std::error_code& error) {
  error.clear();
  auto fail = [&](int e) { error = std::error_code(e, std::generic_category()); };
  UniqueFd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in.valid()) return fail(errno);
  struct stat source {};
  if (::fstat(in.get(), &source) != 0) return fail(errno);
  struct stat existing {};
  if (::stat(to.c_str(), &existing) == 0 && existing.st_dev == source.st_dev &&
      existing.st_ino == source.st_ino) {
    return fail(EEXIST);  // copying a file onto itself would truncate it
  }
  const mode_t mode = source.st_mode & 07777;
  UniqueFd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode));
  if (!out.valid()) return fail(errno);
  std::array<char, kReadChunk> buffer;
  for (;;) {
    const ssize_t n =
        retry_on_eintr([&] { return ::read(in.get(), buffer.data(), buffer.size()); });
    if (n == 0) break;
    if (n < 0) return fail(errno);
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = retry_on_eintr(
          [&] { return ::write(out.get(), buffer.data() + done, static_cast<size_t>(n - done)); });
      if (w < 0) return fail(errno);
      done += w;
    }
  }
  // The creation mode went through the umask, and an existing file kept its
  // old mode: set the source's bits explicitly so the copy stays runnable.
  if (::fchmod(out.get(), mode) != 0) return fail(errno);
  if (::close(out.release()) != 0) return fail(errno);
}

// The driver reports a run ended by signal N as exit code -N; the number
// alone says nothing to most readers, so the signal is named beside it.
ExitReport exit_report(std::int32_t code) {
  ExitReport report;
  report.code = std::to_string(code);
  if (code >= 0) {
    report.exit = code;
    report.text = "exit " + report.code;
    return report;
  }
  report.signal = -code;
  const std::string killed_by = "killed by " + signal_name(-code);
  report.text = killed_by + " (exit " + report.code + ")";
  report.code += " (" + killed_by + ")";
  report.status_name = report.text;
  return report;
}

}  // namespace suite
