// The state of a run's processes on Linux, from /proc: the scheduler state
// and CPU time (stat), the kernel function a sleeping process waits in
// (wchan), and the system call it is blocked in with its first argument
// (syscall), which names the descriptor a read or a poll waits on.
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <climits>
#include <map>
#include <string_view>

#include "process/process_state.h"
#include "process/process_table.h"

namespace suite {
namespace {

// The blocking calls a hung tool is found in, by number, and whether their
// first argument is a descriptor. Some exist only on some architectures.
struct CallName {
  long number;
  const char* name;
  bool on_descriptor;
};
constexpr CallName kCalls[] = {
    {SYS_read, "read", true},
    {SYS_readv, "readv", true},
    {SYS_pread64, "pread64", true},
    {SYS_write, "write", true},
    {SYS_writev, "writev", true},
    {SYS_wait4, "wait4", false},
    {SYS_waitid, "waitid", false},
    {SYS_nanosleep, "nanosleep", false},
    {SYS_clock_nanosleep, "clock_nanosleep", false},
    {SYS_ppoll, "ppoll", false},
    {SYS_pselect6, "pselect6", false},
    {SYS_epoll_pwait, "epoll_pwait", true},
    {SYS_futex, "futex", false},
    {SYS_rt_sigsuspend, "rt_sigsuspend", false},
    {SYS_rt_sigtimedwait, "rt_sigtimedwait", false},
    {SYS_accept4, "accept4", true},
    {SYS_connect, "connect", true},
    {SYS_flock, "flock", true},
#ifdef SYS_pause
    {SYS_pause, "pause", false},
#endif
#ifdef SYS_poll
    {SYS_poll, "poll", false},
#endif
#ifdef SYS_select
    {SYS_select, "select", false},
#endif
#ifdef SYS_epoll_wait
    {SYS_epoll_wait, "epoll_wait", true},
#endif
#ifdef SYS_accept
    {SYS_accept, "accept", true},
#endif
};

std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// "NR ARG0 ARG1 ... SP PC" for a process blocked in a call, "running", or
// "-1 SP PC" for one blocked outside any.
void read_system_call(pid_t pid, ProcessState& state) {
  const std::string text = read_proc_text(pid, "syscall");
  long number = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || number < 0) return;
  for (const CallName& call : kCalls) {
    if (call.number != number) continue;
    state.system_call = call.name;
    if (!call.on_descriptor) return;
    // The first argument, in hexadecimal after "0x".
    const std::size_t at = text.find("0x", static_cast<std::size_t>(end - text.data()));
    unsigned long long argument = 0;
    if (at == std::string::npos ||
        std::from_chars(text.data() + at + 2, text.data() + text.size(), argument, 16).ec !=
            std::errc() ||
        argument > static_cast<unsigned long long>(INT_MAX)) {
      return;
    }
    state.descriptor = static_cast<int>(argument);
    std::array<char, 512> target{};
    const std::string link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(argument);
    const ssize_t n = ::readlink(link.c_str(), target.data(), target.size());
    if (n > 0) state.descriptor_target.assign(target.data(), static_cast<std::size_t>(n));
    return;
  }
  state.system_call = "system call " + std::to_string(number);
}

ProcessState state_of(pid_t pid, const ProcStat& stat) {
  ProcessState state;
  state.pid = static_cast<std::uint64_t>(pid);
  state.command_line = command_line_of(pid);
  state.scheduler_state = stat.state;
  const std::string channel = trimmed(read_proc_text(pid, "wchan"));
  if (channel != "0") state.wait_channel = channel;  // "0": running, or hidden
  if (stat.state != 'R' && stat.state != 'Z') read_system_call(pid, state);
  // "ON_CPU_NS WAITING_NS SLICES", where the kernel keeps scheduler
  // statistics.
  const std::string schedstat = read_proc_text(pid, "schedstat");
  const std::size_t space = schedstat.find(' ');
  unsigned long long waited_ns = 0;
  if (space != std::string::npos &&
      std::from_chars(schedstat.data() + space + 1, schedstat.data() + schedstat.size(), waited_ns)
              .ec == std::errc()) {
    state.cpu_wait = std::chrono::milliseconds(static_cast<long long>(waited_ns / 1000000));
  }
  const long ticks_per_second = ::sysconf(_SC_CLK_TCK);
  if (ticks_per_second > 0) {
    state.cpu_time = std::chrono::milliseconds(
        static_cast<long long>((stat.user_ticks + stat.system_ticks) * 1000 /
                               static_cast<std::uint64_t>(ticks_per_second)));
  }
  return state;
}

}  // namespace

ProcessTreeState read_process_tree_state(std::uint64_t tool_pid) {
  ProcessTreeState tree;
  tree.tool.pid = tool_pid;
  const auto tool = static_cast<pid_t>(tool_pid);
  const auto tool_stat = read_proc_stat(tool);
  if (!tool_stat) return tree;
  tree.readable = true;
  tree.tool = state_of(tool, *tool_stat);
  // Everything in the tool's session, and everything below it that left
  // the session: each one's parents are followed up to the tool.
  std::map<pid_t, ProcStat> table;
  for (const pid_t pid : list_processes()) {
    if (const auto stat = read_proc_stat(pid)) table.emplace(pid, *stat);
  }
  for (const auto& [pid, stat] : table) {
    if (pid == tool) continue;
    bool ours = stat.session == tool;
    // A bounded walk: pids reused while the table was read could make a
    // loop of parents.
    int steps = 0;
    for (pid_t up = stat.parent; !ours && up > 1 && ++steps < 4096;) {
      ours = up == tool;
      const auto found = table.find(up);
      up = found != table.end() && found->second.parent != up ? found->second.parent : 0;
    }
    if (ours) tree.started.push_back(state_of(pid, stat));
  }
  return tree;
}

}  // namespace suite
