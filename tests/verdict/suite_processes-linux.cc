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
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <variant>

#include "process/process_table.h"
#include "process/subprocess.h"
#include "suite_processes.h"

namespace verdict {
namespace {

using Clock = std::chrono::steady_clock;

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
      if (suite::retry_on_eintr([&] { return ::waitid(P_ALL, 0, &info, WEXITED | WNOWAIT); }) !=
          0) {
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
    for (const pid_t pid : suite::list_processes()) {
      suite::kill_if(pid, [leader](const suite::ProcStat& stat) { return stat.session == leader; });
    }
  }
};

SuiteProcesses::SuiteProcesses() : state_(std::make_unique<State>()) {
  suite::become_subreaper();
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
  const suite::UniqueFd input(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  if (!input.valid()) {
    end.start_error = "cannot open /dev/null: " + suite::errno_text(errno);
    return end;
  }
  const suite::UniqueFd output(
      ::open(request.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (!output.valid()) {
    end.start_error = "cannot create " + request.output.native() + ": " + suite::errno_text(errno);
    return end;
  }
  suite::ProcessRequest spawn;
  spawn.program = request.program;
  spawn.args = request.args;
  spawn.env_overrides = request.env_overrides;
  spawn.std_fds = {input.get(), output.get(), output.get()};
  spawn.grouping = suite::Grouping::kNewSession;

  std::unique_lock lock(state_->mutex);
  const suite::SpawnOutcome started = suite::spawn_process(spawn);
  if (const auto* error = std::get_if<std::string>(&started)) {
    end.start_error = *error;
    return end;
  }
  const pid_t pid = std::get<pid_t>(started);
  state_->suites.emplace(pid, std::nullopt);
  ++state_->started;
  state_->changed.notify_all();

  auto collected = [&] { return state_->suites.at(pid).has_value(); };
  if (!state_->changed.wait_until(lock, Clock::now() + request.time_limit, collected)) {
    end.timed_out = true;
    State::kill_session(pid);
    state_->changed.wait(lock, collected);
  }
  const int status = *state_->suites.at(pid);
  state_->suites.erase(pid);
  if (const std::optional<std::int32_t> code = suite::decode_wait_status(status)) {
    end.exit_code = *code;
  } else {
    end.start_error = "the suite's wait status " + std::to_string(status) + " reports no end";
  }
  return end;
}

int SuiteProcesses::end_leftovers() {
  // Under the lock, so that the set of suites cannot change meanwhile; the
  // reaper may collect an ended leftover first, which counts as gone.
  std::lock_guard lock(state_->mutex);
  // Leftovers of a suite get the time those of a case get to be gone.
  const suite::EndResult result = suite::end_own_children(
      [this](pid_t pid) { return state_->suites.count(pid) != 0; }, suite::kEndLimit);
  state_->children_left = result.gave_up;
  return static_cast<int>(result.killed.size());
}

}  // namespace verdict
