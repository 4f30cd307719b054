// Stop requests on Windows: a console control handler (Ctrl+C, Ctrl+Break,
// closing the console) sets an event that wait() watches.
#include <windows.h>

#include <algorithm>
#include <chrono>

#include "kelo/platform.h"

namespace kelo {
namespace {

// The handler gets no context argument, so it reaches the event through this global; one
// StopSignals at a time can own it.
HANDLE g_stop_event = nullptr;

BOOL WINAPI on_console_control(DWORD) {
  SetEvent(g_stop_event);
  return TRUE;
}

}  // namespace

struct StopSignals::State {};

StopSignals::StopSignals() : state_(std::make_unique<State>()) {
  // Manual reset: once set, the event stays set, so a stop that comes before wait() is still seen.
  g_stop_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(&on_console_control, TRUE);
}

StopSignals::~StopSignals() {
  // The handler goes first, while its event still exists.
  SetConsoleCtrlHandler(&on_console_control, FALSE);
  CloseHandle(g_stop_event);
  g_stop_event = nullptr;
}

StopSignals::Wake StopSignals::wait(std::optional<std::chrono::seconds> limit) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = limit ? std::optional(Clock::now() + *limit) : std::nullopt;
  constexpr std::chrono::milliseconds kSlice = std::chrono::hours(24);
  while (true) {
    std::chrono::milliseconds slice = kSlice;
    if (deadline) {
      const auto now = Clock::now();
      if (now >= *deadline) {
        return Wake::kTimedOut;
      }
      // Rounded up, so 0.4 ms left waits 1 ms rather than spinning on waits of 0. A full slice is
      // 86400000 ms, which fits a DWORD and is not INFINITE.
      slice = std::min(slice, std::chrono::ceil<std::chrono::milliseconds>(*deadline - now));
    }
    if (WaitForSingleObject(g_stop_event, static_cast<DWORD>(slice.count())) == WAIT_OBJECT_0) {
      return Wake::kStopRequested;
    }
  }
}

}  // namespace kelo
