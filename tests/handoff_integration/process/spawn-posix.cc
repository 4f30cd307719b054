// Starting a program on POSIX (posix_spawn), and the one decoding of how it
// ended. The driver's runs, the verdict runner's suites and the
// supervisor's worker all start here.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "process/environment.h"
#include "process/subprocess.h"

// Turns a ProcessRequest into a running child. spawn_process builds the argument vector and the
// merged environment, renumbers clashing descriptors in a copy of the request, has SpawnSetup
// translate that copy into file actions and attributes, and hands it all to posix_spawn. The
// pointer arrays refer to strings held in locals, which must stay alive and unchanged until that
// call returns. The caller must collect the returned pid with waitpid(), whose status
// decode_wait_status reads.
extern char** environ;

namespace suite {
namespace {

// Keeps each init result, so that the destructor destroys only what was initialised and
// configure() can report a failed init. A copy would destroy the same objects twice, so copying is
// off.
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
    // The mask, the default set and the group stored above take effect only through these flags,
    // which are complete once the grouping has added its own.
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

  // A descriptor duplicated onto its own number keeps its close-on-exec
  // flag, and the child would start without that stream: one that already
  // is 0, 1 or 2 (the caller's own were closed) goes through a copy above.
  // The same goes for a further descriptor that already has the number it
  // is to have in the child.
  ProcessRequest placed = request;
  std::vector<UniqueFd> copies;
  auto move_up = [&](int& fd, int target) {
    if (fd < 0 || fd != target) return true;
    // Takes the lowest free number from 10 up, clear of the standard three. The copy is
    // close-on-exec and vanishes at the exec, while the dup2 in configure() leaves its target
    // open. On failure fd becomes -1 and the callers report errno.
    copies.emplace_back(::fcntl(fd, F_DUPFD_CLOEXEC, 10));
    fd = copies.back().get();
    return copies.back().valid();
  };
  // Any given descriptor from 0 to 2 is moved, not just one already in place: with std_fds {1, 0,
  // -1}, the first dup2 would overwrite 0 before the second could read it.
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
  // posix_spawn returns its error rather than setting errno, and takes the path as given without
  // searching PATH.
  if (const int error = ::posix_spawn(&pid, request.program.c_str(), setup.actions(), setup.attr(),
                                      argv.data(), envp.data());
      error != 0) {
    return "cannot start " + request.program.native() + ": " + errno_text(error);
  }
  return pid;
}

// Exit codes are 0 to 255 and signals come out negated, so the two cannot collide: exit 42 gives
// 42, SIGKILL gives -9. A stopped child matches neither test and gives nothing.
std::optional<std::int32_t> decode_wait_status(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return -WTERMSIG(status);
  return std::nullopt;
}

// With glibc 2.32 or later, 15 gives "SIGTERM"; a number without an abbreviation, or another C
// library, gives the form "signal 15".
std::string signal_name(int signal) {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 32))
  if (const char* abbrev = ::sigabbrev_np(signal)) return std::string("SIG") + abbrev;
#endif
  return "signal " + std::to_string(signal);
}

}  // namespace suite
