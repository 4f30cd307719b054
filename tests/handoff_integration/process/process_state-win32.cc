// The state of a run's processes on Windows: the processes of the run's
// job, each with its program and the CPU time it has used. Windows tells a
// process's threads' wait reasons only through the performance counters, so
// a spinning tool shows as CPU time close to the run's duration and a
// waiting one as almost none.
#include "process/subprocess.h"
// after windows.h, which it needs
#include <tlhelp32.h>

#include <algorithm>

#include "process/process_state.h"
#include "process/process_table.h"

namespace suite {
namespace {

// Kernel and user time from a pair of the system's times, in 100 ns units.
std::uint64_t ticks(const FILETIME& kernel, const FILETIME& user) {
  const auto value = [](const FILETIME& time) {
    return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  };
  return value(kernel) + value(user);
}

// The times of the process's threads that still run, added up.
std::optional<std::uint64_t> thread_ticks(DWORD pid) {
  UniqueHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
  if (!snapshot.valid()) return std::nullopt;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  std::optional<std::uint64_t> total;
  for (BOOL more = ::Thread32First(snapshot.get(), &entry); more;
       more = ::Thread32Next(snapshot.get(), &entry)) {
    if (entry.th32OwnerProcessID != pid) continue;
    UniqueHandle thread(::OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ThreadID));
    FILETIME created{};
    FILETIME ended{};
    FILETIME kernel{};
    FILETIME user{};
    if (thread.valid() && ::GetThreadTimes(thread.get(), &created, &ended, &kernel, &user)) {
      total = total.value_or(0) + ticks(kernel, user);
    }
  }
  return total;
}

// The process's CPU time, or at least that of its running threads: Wine
// answers GetProcessTimes for another process with the caller's own times,
// while its thread times are the threads' own. On Windows the process's
// times hold its threads', ended ones included, so the larger is right.
std::optional<std::chrono::milliseconds> cpu_time_of(HANDLE process, DWORD pid) {
  std::optional<std::uint64_t> best = thread_ticks(pid);
  FILETIME created{};
  FILETIME ended{};
  FILETIME kernel{};
  FILETIME user{};
  if (::GetProcessTimes(process, &created, &ended, &kernel, &user)) {
    best = std::max(best.value_or(0), ticks(kernel, user));
  }
  if (!best) return std::nullopt;
  return std::chrono::milliseconds(static_cast<long long>(*best / 10'000));
}

ProcessState state_of(std::uint64_t pid, std::string program) {
  ProcessState state;
  state.pid = pid;
  state.command_line = std::move(program);
  UniqueHandle process(
      ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid)));
  if (process.valid()) state.cpu_time = cpu_time_of(process.get(), static_cast<DWORD>(pid));
  return state;
}

}  // namespace

ProcessTreeState read_process_tree_state(std::uint64_t tool_pid, const Job& job) {
  ProcessTreeState tree;
  tree.tool.pid = tool_pid;
  bool tool_listed = false;
  for (LeftoverProcess& process : job.running()) {
    if (process.pid == tool_pid) {
      tree.tool = state_of(process.pid, std::move(process.command_line));
      tool_listed = true;
    } else {
      tree.started.push_back(state_of(process.pid, std::move(process.command_line)));
    }
  }
  if (!tool_listed) tree.tool = state_of(tool_pid, "");
  tree.readable = tree.tool.cpu_time.has_value() || !tree.started.empty();
  return tree;
}

}  // namespace suite
