// The supervisor on POSIX: the worker is this program started again, with
// the write end of a pipe as its descriptor 3 on which it reports (report.h).
// The supervisor is the subreaper of everything below it, so what a killed
// worker leaves running is handed to it and can be ended.
//
// Signals: Ctrl-C and Ctrl-\ reach the worker from the terminal, a kill of
// the supervisor is passed on to it, and the worker ends by the signal's
// default action; the supervisor then says which case was running, ends
// what its runs left and removes their sandboxes, and exits 128 + the
// signal's number, as a shell reports such an end. The supervisor catches
// these signals with a handler, which the exec of the worker resets to the
// default; a signal that was ignored when the suite started (nohup) stays
// ignored in both.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "options/suite_options.h"
#include "process/process_table.h"
#include "process/subprocess.h"
#include "supervisor/heard.h"
#include "supervisor/report.h"
#include "supervisor/supervisor.h"
#include "text/text.h"

namespace suite {
namespace {

constexpr std::string_view kWorkerFlag = "--kelo_suite_report_fd=";
constexpr int kReportFd = 3;
// The requests to end the suite that the supervisor passes on.
constexpr std::array<int, 4> kEndSignals{SIGINT, SIGQUIT, SIGTERM, SIGHUP};

volatile sig_atomic_t g_worker = 0;
volatile sig_atomic_t g_asked = 0;  // the first signal that asked the suite to end

void pass_on(int signal) {
  if (g_asked == 0) g_asked = signal;
  if (g_worker > 0) ::kill(g_worker, signal);
}

void catch_end_signals() {
  for (const int signal : kEndSignals) {
    struct sigaction old {};
    if (::sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    struct sigaction forward {};
    forward.sa_handler = pass_on;
    sigemptyset(&forward.sa_mask);
    ::sigaction(signal, &forward, nullptr);
  }
}

// A launcher that ignores SIGCHLD (some language runtimes, some CI agents)
// would have every child collected by the system, and no wait could tell
// how a run or the worker ended.
void see_children_end() {
  struct sigaction deflt {};
  deflt.sa_handler = SIG_DFL;
  sigemptyset(&deflt.sa_mask);
  ::sigaction(SIGCHLD, &deflt, nullptr);
}

std::string how_asked(int signal) {
  return signal == SIGINT ? signal_name(signal) + " (interrupted)" : signal_name(signal);
}

// Says what ended the worker and cleans up after it; `what` names the end.
void clean_up_after(const Heard& heard, const std::string& what) {
  std::string said = ended_account(heard, what);
  said += killed_lines(end_own_children(nullptr, kEndLimit).killed);
  said += remove_sandboxes(heard);
  std::cout << printable(said) << std::flush;
}

// Linux names the running program in /proc; elsewhere, and in the portable
// build, the worker is started from the path the suite was started by.
std::filesystem::path own_program(const char* argv0) {
#ifndef KELO_PORTABLE_POSIX
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) return self;
#endif
  return std::filesystem::path(argv0);
}

std::optional<int> become_worker(int& argc, char** argv) {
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

}  // namespace

std::optional<int> supervise(int& argc, char** argv) {
  see_children_end();
  if (argc > 1 && std::string_view(argv[1]).starts_with(kWorkerFlag)) {
    return become_worker(argc, argv);
  }
  if (suite_options().in_process) {
    return std::nullopt;
  }

  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    std::cerr << "handoff_integration: cannot start the worker: " << errno_text(errno) << "\n";
    return 2;
  }
  UniqueFd reading(ends[0]);
  UniqueFd writing(ends[1]);
  ProcessRequest request;
  request.program = own_program(argv[0]);
  request.args.push_back(std::string(kWorkerFlag) + std::to_string(kReportFd));
  for (int i = 1; i < argc; ++i) request.args.emplace_back(argv[i]);
  request.extra_fds = {{writing.get(), kReportFd}};
  request.grouping = Grouping::kInherit;  // the terminal's Ctrl-C reaches it as before
  request.signals = SignalStart::kKeepIgnored;

  become_subreaper();
  catch_end_signals();
  if (g_asked != 0) {
    std::cout << "\nthe suite was ended by " << how_asked(g_asked) << " during its start\n"
              << std::flush;
    return 128 + g_asked;
  }
  const SpawnOutcome started = spawn_process(request);
  if (const auto* error = std::get_if<std::string>(&started)) {
    std::cerr << "handoff_integration: cannot start the worker: " << *error << "\n";
    return 2;
  }
  const pid_t worker = std::get<pid_t>(started);
  g_worker = worker;
  // A request that came while the worker was being started.
  if (g_asked != 0) ::kill(worker, g_asked);
  writing.reset();

  Heard heard;
  char buffer[4096];
  for (;;) {
    const ssize_t n = retry_on_eintr([&] { return ::read(reading.get(), buffer, sizeof buffer); });
    if (n <= 0) break;
    heard.take(std::string_view(buffer, static_cast<std::size_t>(n)));
  }
  int status = 0;
  const pid_t waited = retry_on_eintr([&] { return ::waitpid(worker, &status, 0); });
  const int wait_error = errno;
  g_worker = 0;
  if (waited != worker) {
    // Never a pass without a status that says so.
    clean_up_after(
        heard, "an end the supervisor could not learn (waitpid: " + errno_text(wait_error) + ")");
    return 2;
  }
  const std::optional<std::int32_t> code = decode_wait_status(status);
  if (code && *code >= 0) {
    // Ended by itself: it has ended its cases' processes and removed their
    // sandboxes already. A request to end that came meanwhile is still
    // told to the caller.
    end_own_children(nullptr, kEndLimit);
    if (g_asked != 0) {
      std::cout << "\nthe suite was ended by " << how_asked(g_asked) << " as its last case ended\n"
                << std::flush;
      return 128 + g_asked;
    }
    return *code;
  }
  if (!code) {
    clean_up_after(heard, "a wait status that reports no end (" + std::to_string(status) + ")");
    return 1;
  }
  clean_up_after(heard, how_asked(-*code));
  return 128 - *code;
}

}  // namespace suite
