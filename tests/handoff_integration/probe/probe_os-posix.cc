/*
 * Does the POSIX side of the probe's work with streams, environment, descriptors, signals and
 * processes it leaves behind. The functions share no state of their own; they look at what the
 * process holds or has inherited. Failed stream I/O, a failed fork, a daemon that sends no pid and
 * an unreadable signal mask end the process through _Exit with a code from 90 to 94, which tells
 * the steps apart. hold_open and open_terminal hand their failure back to the caller instead.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>

#include "probe/probe_os.h"
#include "process/process_table.h"
#include "process/subprocess.h"

extern char** environ;

namespace probe_os {

std::vector<std::string> arguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

void write_all(int stream, std::string_view bytes) {
  const int fd = stream == 2 ? STDERR_FILENO : STDOUT_FILENO;
  // One write may take only part of the bytes: when 4096 of 10000 go out, the view drops those and
  // the loop goes on with 5904.
  while (!bytes.empty()) {
    const ssize_t n =
        suite::retry_on_eintr([&] { return ::write(fd, bytes.data(), bytes.size()); });
    if (n < 0) std::_Exit(90);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

std::size_t read_stdin_to_end() {
  std::size_t total = 0;
  char buffer[4096];
  for (;;) {
    const ssize_t n =
        suite::retry_on_eintr([&] { return ::read(STDIN_FILENO, buffer, sizeof buffer); });
    // A pipe gives 0 only once every copy of its write end is closed, so any process still holding
    // one keeps this loop waiting.
    if (n == 0) break;
    if (n < 0) std::_Exit(92);
    total += static_cast<std::size_t>(n);
  }
  return total;
}

std::vector<std::string> environment_entries(std::string_view name) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view e(*entry);
    // The length test comes first so that e[name.size()] exists, and the '=' keeps a search for
    // PATH from matching "PATHS=1".
    if (e.size() > name.size() && e.substr(0, name.size()) == name && e[name.size()] == '=') {
      entries.emplace_back(e);
    }
  }
  return entries;
}

std::int64_t leave_orphan(const std::string&, const char*, long ms, void (*work)(long ms),
                          bool detached) {
  const pid_t pid = ::fork();
  if (pid < 0) std::_Exit(91);
  if (pid == 0) {
    if (detached) ::setsid();
    work(ms);
    // _Exit keeps the child from running the parent's exit handlers or flushing its copied stdio
    // buffers a second time.
    std::_Exit(0);
  }
  return pid;
}

// fork returns with the child already in existence, so leave_orphan has no start event to wait for
// here.
bool report_started(const std::string&) { return false; }

bool hold_open(const std::string& file, bool) {
  // Never closed: the process's end lets go of it.
  return ::open(file.c_str(), O_RDONLY | O_CLOEXEC) >= 0;
}

std::optional<std::int64_t> leave_daemon(long ms) {
  int report[2];
  if (::pipe(report) != 0) std::_Exit(93);
  const pid_t first = ::fork();
  if (first < 0) std::_Exit(93);
  if (first == 0) {
    ::setsid();
    // A failed second fork (-1) leaves this way too: no pid is written, the caller reads 0 bytes
    // and ends with 93.
    if (::fork() != 0) std::_Exit(0);  // the daemon's parent goes at once
    const int null = ::open("/dev/null", O_RDWR);
    for (int fd = 0; fd <= 2; ++fd) ::dup2(null, fd);
    // Sent only after setsid and the redirection, so a pid in the pipe means the daemon has
    // already let go of the caller's standard streams.
    const std::string pid = std::to_string(::getpid());
    (void)!::write(report[1], pid.data(), pid.size());
    ::close(report[1]);
    ::close(report[0]);
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    std::_Exit(0);
  }
  ::close(report[1]);
  ::waitpid(first, nullptr, 0);
  // The caller's own write end has to be closed by now, or this read would never see the end of
  // the pipe when no daemon reports.
  char buffer[32] = {};
  const ssize_t n = ::read(report[0], buffer, sizeof buffer - 1);
  ::close(report[0]);
  if (n <= 0) std::_Exit(93);
  return std::stoll(std::string(buffer, static_cast<std::size_t>(n)));
}

std::vector<std::uint64_t> extra_pipe_handles() {
  std::vector<std::uint64_t> fds;
  for (int fd = 3; fd < 1024; ++fd) {
    // F_GETFD fails on a closed descriptor and changes nothing on an open one.
    if (::fcntl(fd, F_GETFD) != -1) fds.push_back(static_cast<std::uint64_t>(fd));
  }
  return fds;
}

std::optional<std::string> signal_state() {
  std::string line = "not default:";
  bool first = true;
  // The signals of a fault in the probe itself are left out: a sanitizer's
  // runtime in the probe catches them before main, whatever it inherited.
  constexpr int kOwnFaults[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT};
  for (int sig = 1; sig < SIGRTMIN; ++sig) {
    struct sigaction action {};
    if (sig == SIGKILL || sig == SIGSTOP ||
        std::ranges::find(kOwnFaults, sig) != std::end(kOwnFaults) ||
        ::sigaction(sig, nullptr, &action) != 0) {
      continue;
    }
    if (action.sa_handler == SIG_DFL) continue;
    if (!first) line += ',';
    line += std::to_string(sig) + (action.sa_handler == SIG_IGN ? "=ignored" : "=handled");
    first = false;
  }
  line += "\nblocked:";
  sigset_t blocked;
  // With a null new set the mask is only read, whatever the first argument says.
  if (::sigprocmask(SIG_BLOCK, nullptr, &blocked) != 0) std::_Exit(94);
  first = true;
  // This range goes on past SIGRTMIN and keeps the fault signals, unlike the one above. Blocked
  // signals 1 and 15 give "blocked:1,15".
  for (int sig = 1; sig < NSIG; ++sig) {
    if (::sigismember(&blocked, sig) != 1) continue;
    if (!first) line += ',';
    line += std::to_string(sig);
    first = false;
  }
  return line + "\n";
}

std::optional<std::string> open_terminal() {
  const int fd = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
  if (fd < 0) return std::string(std::strerror(errno));
  ::close(fd);
  return std::string("opened");
}

// A zombie waiting for a reaper that never comes (PID 1 in some containers)
// counts as ended.
bool process_running(std::int64_t pid) {
  if (!suite::process_table_available()) return ::kill(static_cast<pid_t>(pid), 0) == 0;
  const auto stat = suite::read_proc_stat(static_cast<pid_t>(pid));
  // A pid without a readable entry counts as ended too.
  return stat && stat->state != 'Z' && stat->state != 'X';
}

void kill_process(std::int64_t pid) { ::kill(static_cast<pid_t>(pid), SIGKILL); }

std::int64_t parent_pid() { return ::getppid(); }

}  // namespace probe_os
