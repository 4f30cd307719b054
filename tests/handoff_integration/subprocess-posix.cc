// POSIX process layer: posix_spawn into a fresh process group, a single
// poll() loop that drains both pipes and notices the child's end (through a
// pidfd on Linux), and one place that turns a wait status into an exit code.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <limits>
#include <span>
#include <utility>

#include "environment.h"
#include "stream_capture.h"
#include "subprocess.h"

extern char** environ;

namespace suite {
namespace {

using Clock = std::chrono::steady_clock;

// While the child runs, the loop asks at least this often whether it has
// ended, and, while output flows, no more often. The answer only matters
// when something else keeps the pipes open after the child has gone.
constexpr std::chrono::milliseconds kExitCheckInterval{20};
constexpr std::size_t kReadChunk = std::size_t{64} << 10;
// A wait status that could not be collected (the child was reaped by someone
// else, e.g. SIGCHLD set to SIG_IGN). Negative like a signal, but no signal
// number is this large.
constexpr std::int32_t kUnknownStatusExitCode = std::numeric_limits<std::int32_t>::min();

std::string errno_text(int error) {
  return std::error_code(error, std::generic_category()).message();
}

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  ~UniqueFd() { reset(); }

  int get() const { return fd_; }
  bool open() const { return fd_ >= 0; }
  int release() { return std::exchange(fd_, -1); }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

struct Pipe {
  UniqueFd read;
  UniqueFd write;
};

// Creates a close-on-exec pipe; returns 0 or an errno value. Both ends are
// kept above the standard descriptors: a dup2 onto its own number would not
// clear close-on-exec, and the child would start without that stream.
int make_pipe(Pipe& pipe) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return errno;
  pipe.read = UniqueFd(fds[0]);
  pipe.write = UniqueFd(fds[1]);
  for (UniqueFd* end : {&pipe.read, &pipe.write}) {
    if (end->get() > STDERR_FILENO) continue;
    const int moved = ::fcntl(end->get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if (moved < 0) return errno;
    *end = UniqueFd(moved);
  }
  return 0;
}

// The one place a wait status becomes an exit code: a normal exit gives its
// code, a signal N gives -N (see subprocess.h).
std::int32_t decode_wait_status(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return -WTERMSIG(status);
  return kUnknownStatusExitCode;
}

class SpawnSetup {
 public:
  SpawnSetup() {
    ::posix_spawn_file_actions_init(&actions_);
    ::posix_spawnattr_init(&attr_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
  ~SpawnSetup() {
    ::posix_spawnattr_destroy(&attr_);
    ::posix_spawn_file_actions_destroy(&actions_);
  }

  // Returns 0 or an errno value.
  int configure(int stdin_fd, int stdout_fd, int stderr_fd) {
    int rc = ::posix_spawn_file_actions_adddup2(&actions_, stdin_fd, STDIN_FILENO);
    if (rc == 0) rc = ::posix_spawn_file_actions_adddup2(&actions_, stdout_fd, STDOUT_FILENO);
    if (rc == 0) rc = ::posix_spawn_file_actions_adddup2(&actions_, stderr_fd, STDERR_FILENO);
    // Own process group (pgid = child pid), so a time-limit kill reaches
    // everything the child started. No blocked signals, and SIGPIPE back to
    // its default in case the test process ignores it.
    sigset_t none;
    sigset_t defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    if (rc == 0) rc = ::posix_spawnattr_setpgroup(&attr_, 0);
    if (rc == 0) rc = ::posix_spawnattr_setsigmask(&attr_, &none);
    if (rc == 0) rc = ::posix_spawnattr_setsigdefault(&attr_, &defaults);
    if (rc == 0) {
      rc = ::posix_spawnattr_setflags(
          &attr_, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    return rc;
  }

  const posix_spawn_file_actions_t* actions() const { return &actions_; }
  const posix_spawnattr_t* attr() const { return &attr_; }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attr_;
};

std::vector<char*> null_terminated(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  pointers.reserve(strings.size() + 1);
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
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
UniqueFd open_exit_fd(pid_t pid) {
#ifdef SYS_pidfd_open
  return UniqueFd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
#else
  (void)pid;
  return UniqueFd();
#endif
}

// Drains both captures and waits for `pid`; see subprocess.h for the rules.
// Reading never waits for the exit check. With an exit descriptor the
// child's end is collected the moment it happens; without one it is asked
// for when the pipes are quiet (poll timed out), when both are closed, and
// at most every kExitCheckInterval while output flows.
int drain_and_wait(pid_t pid, std::array<Capture, 2>& captures, const ProcessRequest& request,
                   bool& timed_out) {
  std::optional<Clock::time_point> deadline;
  if (request.time_limit) deadline = Clock::now() + *request.time_limit;
  std::optional<Clock::time_point> grace_end;  // set once the child has ended
  Clock::time_point next_exit_check = Clock::now() + kExitCheckInterval;
  UniqueFd exit_fd = open_exit_fd(pid);
  const bool exact_exit = exit_fd.open();
  bool reaped = false;
  int status = 0;
  bool status_known = true;

  auto reap = [&](int flags) {
    for (;;) {
      const pid_t r = ::waitpid(pid, &status, flags);
      if (r == pid) return true;
      if (r == 0) return false;
      if (errno == EINTR) continue;
      status_known = false;  // ECHILD: nothing left to wait for
      return true;
    }
  };

  for (;;) {
    std::array<pollfd, 3> fds{};
    std::array<Capture*, 2> owners{};
    nfds_t count = 0;
    for (Capture& c : captures) {
      if (!c.fd.open()) continue;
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
        const int left = remaining_ms(*deadline);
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
      // The child has not been reaped, so its pid (= the group id) is still
      // ours and cannot have been reused.
      ::kill(-pid, SIGKILL);
      timed_out = true;
    }
  }
  return status_known ? decode_wait_status(status) : kUnknownStatusExitCode;
}

}  // namespace

RunOutcome run_process(const ProcessRequest& request) {
  std::array<Pipe, 3> pipes;  // stdin, stdout, stderr
  for (Pipe& p : pipes) {
    if (const int error = make_pipe(p); error != 0) {
      return StartError{"cannot create a pipe: " + errno_text(error)};
    }
  }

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

  SpawnSetup setup;
  if (const int error =
          setup.configure(pipes[0].read.get(), pipes[1].write.get(), pipes[2].write.get());
      error != 0) {
    return StartError{"cannot prepare the child process: " + errno_text(error)};
  }
  pid_t pid = -1;
  if (const int error = ::posix_spawn(&pid, request.program.c_str(), setup.actions(), setup.attr(),
                                      argv.data(), envp.data());
      error != 0) {
    return StartError{"cannot start " + request.program.native() + ": " + errno_text(error)};
  }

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
  run.exit_code = drain_and_wait(pid, captures, request, run.timed_out);
  // A stream whose reading failed is reported empty rather than partial.
  run.stdout_bytes = captures[0].failed ? std::string() : captures[0].bytes.take();
  run.stderr_bytes = captures[1].failed ? std::string() : captures[1].bytes.take();
  run.stdout_cut = captures[0].bytes.cut();
  run.stderr_cut = captures[1].bytes.cut();
  return run;
}

std::uint64_t current_process_id() { return static_cast<std::uint64_t>(::getpid()); }

void copy_program_file(const std::filesystem::path& from, const std::filesystem::path& to,
                       std::error_code& error) {
  error.clear();
  auto fail = [&](int e) { error = std::error_code(e, std::generic_category()); };
  UniqueFd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in.open()) return fail(errno);
  struct stat source {};
  if (::fstat(in.get(), &source) != 0) return fail(errno);
  struct stat existing {};
  if (::stat(to.c_str(), &existing) == 0 && existing.st_dev == source.st_dev &&
      existing.st_ino == source.st_ino) {
    return fail(EEXIST);  // copying a file onto itself would truncate it
  }
  const mode_t mode = source.st_mode & 07777;
  UniqueFd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode));
  if (!out.open()) return fail(errno);
  std::array<char, kReadChunk> buffer;
  for (;;) {
    const ssize_t n = ::read(in.get(), buffer.data(), buffer.size());
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(out.get(), buffer.data() + done, static_cast<size_t>(n - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        return fail(errno);
      }
      done += w;
    }
  }
  // The creation mode went through the umask, and an existing file kept its
  // old mode: set the source's bits explicitly so the copy stays runnable.
  if (::fchmod(out.get(), mode) != 0) return fail(errno);
  if (::close(out.release()) != 0) return fail(errno);
}

}  // namespace suite
