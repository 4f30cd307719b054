// Stop requests on POSIX: the signals are blocked and then taken with
// sigtimedwait, so no handler runs, nothing is shared with a signal handler,
// and a signal that arrives before the wait begins is kept pending, not lost.
#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>

#include "kelo/platform.h"

namespace kelo {

struct StopSignals::State {
  sigset_t stop_set;
  sigset_t previous_mask;
};

StopSignals::StopSignals() : state_(std::make_unique<State>()) {
  sigemptyset(&state_->stop_set);
  sigaddset(&state_->stop_set, SIGTERM);
  sigaddset(&state_->stop_set, SIGINT);
  sigaddset(&state_->stop_set, SIGHUP);
  sigprocmask(SIG_BLOCK, &state_->stop_set, &state_->previous_mask);
}

StopSignals::~StopSignals() { sigprocmask(SIG_SETMASK, &state_->previous_mask, nullptr); }

StopSignals::Wake StopSignals::wait(std::optional<std::chrono::seconds> limit) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = limit ? std::optional(Clock::now() + *limit) : std::nullopt;
  // Each sigtimedwait sleeps at most a day, which keeps the timespec small on
  // every time_t width; the loop covers longer limits and no limit at all.
  constexpr std::chrono::seconds kSlice = std::chrono::hours(24);
  while (true) {
    std::chrono::nanoseconds slice = kSlice;
    if (deadline) {
      const auto now = Clock::now();
      if (now >= *deadline) {
        return Wake::kTimedOut;
      }
      slice = std::min<std::chrono::nanoseconds>(slice, *deadline - now);
    }
    const auto whole = std::chrono::duration_cast<std::chrono::seconds>(slice);
    timespec timeout{};
    timeout.tv_sec = static_cast<std::time_t>(whole.count());
    timeout.tv_nsec = static_cast<long>((slice - whole).count());
    if (sigtimedwait(&state_->stop_set, nullptr, &timeout) >= 0) {
      return Wake::kStopRequested;
    }
    // EAGAIN: the slice ran out; EINTR: some other signal. Either way, look
    // at the clock again.
  }
}

}  // namespace kelo
