// What a run's processes were doing at one moment, read from the system
// just before a run that met its time limit is killed, so that its failure
// can say whether the tool was blocked reading, waiting for a child,
// sleeping or spinning, and what it had started. Plain data: the words for
// it are the driver's. One file per platform:
//  - Linux (process_state-linux.cc): /proc, the scheduler state and wait
//    channel, the system call a blocked process is in, its CPU time and
//    its time waiting for a CPU, and every process of the run's session or
//    below the tool.
//  - Windows (process_state-win32.cc): the processes of the run's job and
//    their CPU time.
//  - Elsewhere, and in the portable POSIX build (process_state-other.cc):
//    nothing is readable, and `readable` says so.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace suite {

struct ProcessState {
  std::uint64_t pid = 0;
  std::string command_line;  // as the system gives it, bytes unchanged
  // Linux: 'R' running, 'S' sleeping, 'D' uninterruptible, 'T' stopped,
  // 'Z' ended and not collected...; 0 where the system does not say.
  char scheduler_state = 0;
  // Linux: the kernel function it sleeps in ("anon_pipe_read",
  // "do_wait"); empty while it runs or where the system hides it.
  std::string wait_channel;
  // Linux: the system call it is blocked in ("read"), empty when it is in
  // none or in one without a name here; its descriptor, when the call
  // takes one, and what that descriptor is ("pipe:[4242]", a path).
  std::string system_call;
  std::optional<int> descriptor;
  std::string descriptor_target;
  std::optional<std::chrono::milliseconds> cpu_time;  // user and system
  // Linux: how long it was ready to run but waited for a CPU. On a loaded
  // machine a spinning tool gets little CPU time yet waits for the rest.
  std::optional<std::chrono::milliseconds> cpu_wait;
};

struct ProcessTreeState {
  bool readable = false;  // false: this system gave nothing
  ProcessState tool;
  // Every other process of the run that was still there.
  std::vector<ProcessState> started;
};

#ifdef _WIN32
class Job;
// The tool `tool_pid` and the other processes of `job`, the run's own.
ProcessTreeState read_process_tree_state(std::uint64_t tool_pid, const Job& job);
#else
// The tool `tool_pid`, which leads a session of its own, and every process
// in that session or descended from it.
ProcessTreeState read_process_tree_state(std::uint64_t tool_pid);
#endif

}  // namespace suite
