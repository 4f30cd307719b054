// Linux: the runner is the subreaper of everything its suites start, and a
// single reaper thread is the only caller of wait in the whole process.
//
// How a status can never go to the wrong owner:
//  - A suite is started and entered in `suites` under the lock, and the
//    reaper collects a process only under that lock, so it always knows
//    whether an ended process is a worker's suite. A suite's status is
//    stored for its worker; anything else is a leftover and simply dropped.
//  - Every suite leads a session of its own, and the tools it starts stay
//    in it. When a suite reaches its time limit its worker kills that
//    session, under the lock and before the suite has been collected, so
//    no other process can carry the session's id yet. Other workers'
//    suites and tools are in other sessions and are never touched.
//  - Leftovers that left the session on their own are ended by
//    end_leftovers once all workers are done.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

#include "environment.h"
#include "proc_stat.h"
#include "suite_processes.h"

extern char** environ;

namespace verdict {
namespace {

using Clock = std::chrono::steady_clock;

// How long end_leftovers keeps killing before it gives up on a process
// that cannot be ended (stuck in the kernel).
constexpr std::chrono::seconds kLeftoverPatience{10};

std::string errno_text(int error) {
  return std::error_code(error, std::generic_category()).message();
}

int decode_wait_status(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return -WTERMSIG(status);
  return -1;
}

// Sends SIGKILL to `pid` if it is still the process `still_ours` accepts.
// The pid file descriptor pins the process, so a pid that was reused after
// the check is never signalled.
void kill_if(pid_t pid, bool (*still_ours)(const ProcStat&, pid_t), pid_t key) {
  const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (fd < 0) {
    // Without pid descriptors (old kernels) the check and the kill are two
    // steps; the window is a pid reused within microseconds.
    if (errno != ENOSYS) return;
    const auto stat = read_proc_stat(pid);
    if (stat && still_ours(*stat, key)) ::kill(pid, SIGKILL);
    return;
  }
  const auto stat = read_proc_stat(pid);
  if (stat && still_ours(*stat, key)) {
    ::syscall(SYS_pidfd_send_signal, fd, SIGKILL, nullptr, 0);
  }
  ::close(fd);
}

bool in_session(const ProcStat& stat, pid_t session) { return stat.session == session; }
bool child_of(const ProcStat& stat, pid_t parent) { return stat.parent == parent; }

std::vector<char*> null_terminated(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

struct SuiteProcesses::State {
  std::mutex mutex;
  std::condition_variable changed;  // a process was collected or started
  // Running suites; the wait status arrives here when the reaper collects one.
  std::map<pid_t, std::optional<int>> suites;
  std::uint64_t started = 0;
  bool stopping = false;
  bool children_left = false;  // end_leftovers gave up on some process
  std::thread reaper;

  void reap() {
    for (;;) {
      std::uint64_t seen = 0;
      {
        std::lock_guard lock(mutex);
        seen = started;
      }
      // Only learn which child has ended; it is collected below, under the
      // lock, so a suite cannot end unnoticed between its start and its
      // entry in `suites`.
      siginfo_t info{};
      if (::waitid(P_ALL, 0, &info, WEXITED | WNOWAIT) != 0) {
        if (errno == EINTR) continue;
        // No children at all: nothing can be adopted either until the next
        // suite starts.
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return stopping || started != seen; });
        if (started == seen) return;
        continue;
      }
      std::lock_guard lock(mutex);
      int status = 0;
      if (::waitpid(info.si_pid, &status, WNOHANG) != info.si_pid) continue;
      if (const auto suite = suites.find(info.si_pid); suite != suites.end()) {
        suite->second = status;
      }
      changed.notify_all();
    }
  }

  // Kills the suite `leader` and every process of its session. Called with
  // the lock held while the suite is not yet collected.
  static void kill_session(pid_t leader) {
    for (const pid_t pid : list_processes()) kill_if(pid, in_session, leader);
  }
};

SuiteProcesses::SuiteProcesses() : state_(std::make_unique<State>()) {
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  state_->reaper = std::thread([state = state_.get()] { state->reap(); });
}

SuiteProcesses::~SuiteProcesses() {
  end_leftovers();
  bool children_left = false;
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
    children_left = state_->children_left;
  }
  state_->changed.notify_all();
  // The reaper ends once this process has no child left; one that could
  // not be ended would keep it waiting for good. It then keeps its state
  // until the process exits.
  if (children_left) {
    state_->reaper.detach();
    (void)state_.release();
  } else {
    state_->reaper.join();
  }
}

SuiteEnd SuiteProcesses::run(const SuiteRequest& request) {
  SuiteEnd end;
  std::vector<std::string> argv_strings{request.program.native()};
  argv_strings.insert(argv_strings.end(), request.args.begin(), request.args.end());
  std::vector<char*> argv = null_terminated(argv_strings);
  std::vector<std::string> inherited;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    inherited.emplace_back(*entry);
  }
  std::vector<std::string> env_strings = suite::merge_environment(
      std::move(inherited), request.env_overrides, suite::EnvNameMatch::kExact);
  std::vector<char*> envp = null_terminated(env_strings);

  const int output = ::open(request.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (output < 0) {
    end.start_error = "cannot create " + request.output.native() + ": " + errno_text(errno);
    return end;
  }
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawnattr_init(&attr);
  ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
  ::posix_spawn_file_actions_adddup2(&actions, output, STDERR_FILENO);
  sigset_t none;
  sigset_t defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  ::posix_spawnattr_setsigmask(&attr, &none);
  ::posix_spawnattr_setsigdefault(&attr, &defaults);
  ::posix_spawnattr_setflags(&attr,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::unique_lock lock(state_->mutex);
  pid_t pid = -1;
  const int error =
      ::posix_spawn(&pid, request.program.c_str(), &actions, &attr, argv.data(), envp.data());
  ::posix_spawnattr_destroy(&attr);
  ::posix_spawn_file_actions_destroy(&actions);
  ::close(output);
  if (error != 0) {
    end.start_error = "cannot start " + request.program.native() + ": " + errno_text(error);
    return end;
  }
  state_->suites.emplace(pid, std::nullopt);
  ++state_->started;
  state_->changed.notify_all();

  auto collected = [&] { return state_->suites.at(pid).has_value(); };
  if (!state_->changed.wait_until(lock, Clock::now() + request.time_limit, collected)) {
    end.timed_out = true;
    State::kill_session(pid);
    state_->changed.wait(lock, collected);
  }
  end.exit_code = decode_wait_status(*state_->suites.at(pid));
  state_->suites.erase(pid);
  return end;
}

int SuiteProcesses::end_leftovers() {
  std::set<pid_t> ended;
  const pid_t self = ::getpid();
  const auto give_up = Clock::now() + kLeftoverPatience;
  std::unique_lock lock(state_->mutex);
  for (;;) {
    // Ending a leftover hands its own children to this process, so repeat
    // until no child is left at all.
    bool any = false;
    for (const pid_t pid : list_processes()) {
      const auto stat = read_proc_stat(pid);
      if (!stat || stat->parent != self || state_->suites.count(pid)) continue;
      any = true;
      if (stat->state == 'Z') continue;  // already ended; the reaper collects it
      kill_if(pid, child_of, self);
      ended.insert(pid);
    }
    state_->children_left = any;
    if (!any || Clock::now() >= give_up) break;
    state_->changed.wait_for(lock, std::chrono::milliseconds(20));
  }
  return static_cast<int>(ended.size());
}

}  // namespace verdict
