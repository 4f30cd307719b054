// The state of a run's processes on Windows: the processes of the run's
// job, each with its program and the CPU time it has used. Windows tells a
// process's threads' wait reasons only through the performance counters, so
// that a spinning tool shows as CPU time close to the run's duration and a
// waiting one as almost none.
#include "process/process_state.h"
#include "process/process_table.h"

namespace suite {
namespace {

std::optional<std::chrono::milliseconds> cpu_time_of(HANDLE process) {
  FILETIME created{};
  FILETIME ended{};
  FILETIME kernel{};
  FILETIME user{};
  if (!::GetProcessTimes(process, &created, &ended, &kernel, &user)) return std::nullopt;
  const auto ticks = [](const FILETIME& time) {
    return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  };
  // In units of 100 ns.
  return std::chrono::milliseconds(static_cast<long long>((ticks(kernel) + ticks(user)) / 10'000));
}

ProcessState state_of(std::uint64_t pid, std::string program) {
  ProcessState state;
  state.pid = pid;
  state.command_line = std::move(program);
  UniqueHandle process(
      ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid)));
  if (process.valid()) state.cpu_time = cpu_time_of(process.get());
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
