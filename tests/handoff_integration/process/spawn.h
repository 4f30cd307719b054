// Starting a program on POSIX: the one place that builds an argument vector
// and an environment and calls posix_spawn. The driver's runs, the verdict
// runner's suites and the supervisor's worker all start here.
//
// What every child gets, whoever starts it:
//  - argv[0] is the program's path; no shell is involved.
//  - The inherited environment with the overrides applied on top
//    (environment.h; names compared byte for byte).
//  - No blocked signal, and every signal at its default (see SignalStart),
//    whatever the starting thread has blocked, ignored or caught: a tool
//    run from a repro line in a shell starts the same way.
//  - Only the three standard descriptors it is given: every descriptor the
//    suite opens is close-on-exec, so nothing else crosses the exec.
#pragma once

#include <sys/types.h>

#include <array>
#include <filesystem>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace suite {

// Where the child runs among the processes of the machine.
enum class Grouping {
  kInherit,     // the caller's process group and session
  kNewGroup,    // a process group of its own (pgid = its pid)
  kNewSession,  // a session of its own, which also makes its own group and
                // leaves it without a controlling terminal
};

// The signal dispositions a child starts with. Caught signals are reset by
// the exec itself; ignored ones would be inherited.
enum class SignalStart {
  kDefaults,  // every signal at its default (tools, helpers)
  // What the caller ignores stays ignored, but for SIGPIPE and SIGCHLD: the
  // supervisor's worker keeps a SIGHUP that nohup ignored, and still sees
  // its children end and its broken pipes fail as errors.
  kKeepIgnored,
};

struct SpawnRequest {
  std::filesystem::path program;
  std::vector<std::string> args;  // argv[1..]
  // Applied in order on top of the inherited environment; a later pair with
  // the same name replaces the earlier value.
  std::vector<std::pair<std::string, std::string>> env_overrides;
  // The descriptors that become the child's standard input, output and
  // error; -1 leaves the caller's own.
  std::array<int, 3> std_fds{-1, -1, -1};
  // Further descriptors the child gets: (descriptor here, number in the
  // child), each number above 2. Everything else stays behind.
  std::vector<std::pair<int, int>> extra_fds;
  Grouping grouping = Grouping::kNewGroup;
  SignalStart signals = SignalStart::kDefaults;
};

// The started child's pid, or why it could not be started.
using SpawnOutcome = std::variant<pid_t, std::string>;

SpawnOutcome spawn_process(const SpawnRequest& request);

// The text of an errno value.
std::string errno_text(int error);

}  // namespace suite
