// The supervisor on POSIX: the worker is this program started again, with
// the write end of a pipe as its descriptor 3 on which it reports (report.h).
// The supervisor is the subreaper of everything below it, so what a killed
// worker leaves running is handed to it and can be ended.
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "process/end_processes.h"
#include "process/spawn.h"
#include "process/unique_fd-posix.h"
#include "process/wait_status.h"
#include "supervisor/heard.h"
#include "supervisor/report.h"
#include "supervisor/supervisor.h"

namespace suite {
namespace {

constexpr std::string_view kWorkerFlag = "--kelo_suite_report_fd=";
constexpr int kReportFd = 3;
constexpr std::chrono::seconds kEndLimit{10};

volatile sig_atomic_t g_worker = 0;

// A request to end the suite reaches the worker, which runs the cases and
// ends as it would have; the supervisor then cleans up after it.
void pass_on(int signal) {
  if (g_worker > 0) ::kill(g_worker, signal);
}

std::string signal_name(int signal) {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 32))
  if (const char* abbrev = ::sigabbrev_np(signal)) return std::string("SIG") + abbrev;
#endif
  return "signal " + std::to_string(signal);
}

// Says what ended the worker and cleans up after it; the exit status.
int after_a_killed_worker(const Heard& heard, int status) {
  std::string what;
  int exit_status = 1;
  if (WIFSIGNALED(status)) {
    what = signal_name(WTERMSIG(status));
    exit_status = 128 + WTERMSIG(status);
  } else {
    what = "a wait status that reports no end (" + std::to_string(status) + ")";
  }
  std::string said = ended_account(heard, what);
  said += killed_lines(end_own_children(nullptr, kEndLimit).killed);
  said += remove_sandboxes(heard);
  std::cout << said << std::flush;
  return exit_status;
}

std::filesystem::path own_program(const char* argv0) {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path(argv0) : self;
}

}  // namespace

std::optional<int> supervise(int& argc, char** argv) {
  if (argc > 1 && std::string_view(argv[1]).starts_with(kWorkerFlag)) {
    const int fd = std::atoi(argv[1] + kWorkerFlag.size());
    // Never handed on to a tool; and a supervisor that is gone must not
    // kill the worker through SIGPIPE.
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    ::signal(SIGPIPE, SIG_IGN);
    report_to(fd);
    for (int i = 1; i + 1 <= argc; ++i) argv[i] = argv[i + 1];
    --argc;
    return std::nullopt;
  }

  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    std::cerr << "handoff_integration: cannot start the worker: " << errno_text(errno) << "\n";
    return 2;
  }
  UniqueFd reading(ends[0]);
  UniqueFd writing(ends[1]);
  SpawnRequest request;
  request.program = own_program(argv[0]);
  request.args.push_back(std::string(kWorkerFlag) + std::to_string(kReportFd));
  for (int i = 1; i < argc; ++i) request.args.emplace_back(argv[i]);
  request.extra_fds = {{writing.get(), kReportFd}};
  request.grouping = Grouping::kInherit;  // the terminal's Ctrl-C reaches it as before

  become_subreaper();
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction forward {};
  forward.sa_handler = pass_on;
  ::sigaction(SIGINT, &ignore, nullptr);
  ::sigaction(SIGQUIT, &ignore, nullptr);
  ::sigaction(SIGTERM, &forward, nullptr);
  ::sigaction(SIGHUP, &forward, nullptr);
  const SpawnOutcome started = spawn_process(request);
  if (const auto* error = std::get_if<std::string>(&started)) {
    std::cerr << "handoff_integration: cannot start the worker: " << *error << "\n";
    return 2;
  }
  const pid_t worker = std::get<pid_t>(started);
  g_worker = worker;
  writing.reset();

  Heard heard;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(reading.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    heard.take(std::string_view(buffer, static_cast<std::size_t>(n)));
  }
  int status = 0;
  while (::waitpid(worker, &status, 0) < 0 && errno == EINTR) {
  }
  g_worker = 0;
  const std::optional<std::int32_t> code = decode_wait_status(status);
  if (code && *code >= 0) {
    // Ended by itself: it has ended its cases' processes and removed their
    // sandboxes already.
    end_own_children(nullptr, kEndLimit);
    return *code;
  }
  return after_a_killed_worker(heard, status);
}

}  // namespace suite
