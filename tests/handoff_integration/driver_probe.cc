// A stand-in child for the driver's tests. Runs its arguments as a list of
// commands, in order:
//   out N | err N     write N pattern bytes to stdout | stderr
//   both N            write N pattern bytes to each stream, interleaved
//   bad-utf8          write probe::kInvalidUtf8 to stdout
//   stdin             read stdin to its end, print "stdin-bytes:<count>\n"
//   sleep MS          sleep
//   exit CODE         exit with CODE at once
//   signal N          raise signal N
//   orphan MS         fork a child that holds both output streams, sleeps
//                     MS and exits; print "orphan-pid:<pid>\n"
//   flooding-orphan MS  the same, but the child writes pattern bytes to
//                     stdout without pause for MS; the pid goes to stderr
//   daemon MS         leave a process in a new session (setsid and a double
//                     fork, standard streams on /dev/null) that sleeps MS;
//                     print "daemon-pid:<pid>\n" once it has detached
//   env NAME          print every environment entry named NAME, one a line,
//                     or "NAME unset\n"
//   fds               print "fds:" and the open descriptors above 2, e.g.
//                     "fds:\n" or "fds:3,7\n"
//   sigstate          print "sigpipe:default\n" (or ignored, or handled)
//                     and "blocked:" with the blocked signals, e.g.
//                     "blocked:\n" or "blocked:10,15\n"
//   live ...          the tool's `live` subcommand, for the fixtures that
//                     call it: writes "argv:" with every argument, then the
//                     HOME, USERPROFILE and ZIB_HOME entries, one a line, to
//                     the file named by its last argument, and exits with 3
// POSIX only, like the tests that use it.
#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>

#include "probe_protocol.h"

extern char** environ;

namespace {

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      std::_Exit(90);
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// One block of whole pattern periods: any range of the endless pattern is
// a sequence of slices of it, so large outputs need no large buffer.
const std::string& pattern_block(char seed) {
  static const std::string out = probe::pattern(261 * probe::kPatternPeriod, probe::kStdoutSeed);
  static const std::string err = probe::pattern(261 * probe::kPatternPeriod, probe::kStderrSeed);
  return seed == probe::kStdoutSeed ? out : err;
}

// Writes pattern bytes [from, from + count) of `seed` to `fd`.
void write_pattern(int fd, char seed, std::size_t from, std::size_t count) {
  const std::string& block = pattern_block(seed);
  while (count > 0) {
    const std::size_t offset = from % block.size();
    const std::size_t n = std::min(count, block.size() - offset);
    write_all(fd, std::string_view(block).substr(offset, n));
    from += n;
    count -= n;
  }
}

void write_both(std::size_t count) {
  constexpr std::size_t kChunk = 16 * 1024;
  for (std::size_t done = 0; done < count; done += kChunk) {
    const std::size_t n = std::min(kChunk, count - done);
    write_pattern(STDOUT_FILENO, probe::kStdoutSeed, done, n);
    write_pattern(STDERR_FILENO, probe::kStderrSeed, done, n);
  }
}

void print_env(std::string_view name) {
  bool found = false;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view e(*entry);
    if (e.size() > name.size() && e.substr(0, name.size()) == name && e[name.size()] == '=') {
      write_all(STDOUT_FILENO, std::string(e) + "\n");
      found = true;
    }
  }
  if (!found) write_all(STDOUT_FILENO, std::string(name) + " unset\n");
}

void print_fds() {
  std::string line = "fds:";
  bool first = true;
  for (int fd = 3; fd < 1024; ++fd) {
    if (::fcntl(fd, F_GETFD) == -1) continue;
    if (!first) line += ',';
    line += std::to_string(fd);
    first = false;
  }
  write_all(STDOUT_FILENO, line + "\n");
}

void print_signal_state() {
  struct sigaction pipe_action {};
  if (::sigaction(SIGPIPE, nullptr, &pipe_action) != 0) std::_Exit(93);
  std::string line = "sigpipe:";
  if (pipe_action.sa_handler == SIG_DFL) {
    line += "default";
  } else if (pipe_action.sa_handler == SIG_IGN) {
    line += "ignored";
  } else {
    line += "handled";
  }
  line += "\nblocked:";
  sigset_t blocked;
  if (::sigprocmask(SIG_BLOCK, nullptr, &blocked) != 0) std::_Exit(94);
  bool first = true;
  for (int sig = 1; sig < NSIG; ++sig) {
    if (::sigismember(&blocked, sig) != 1) continue;
    if (!first) line += ',';
    line += std::to_string(sig);
    first = false;
  }
  write_all(STDOUT_FILENO, line + "\n");
}

// Records a `live ...` invocation into the file named by the last argument,
// which the test points into a directory of its own; a relative name is
// refused rather than written wherever the probe happens to run.
int record_live(int argc, char** argv) {
  if (!std::filesystem::path(argv[argc - 1]).is_absolute()) return 96;
  std::string record = "argv:";
  for (int i = 1; i < argc; ++i) {
    record += ' ';
    record += argv[i];
  }
  record += '\n';
  for (const char* name : {"HOME", "USERPROFILE", "ZIB_HOME"}) {
    const char* value = std::getenv(name);
    record += std::string(name) + (value == nullptr ? " unset" : std::string("=") + value) + "\n";
  }
  const int fd = ::open(argv[argc - 1], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return 95;
  write_all(fd, record);
  ::close(fd);
  return 3;  // a failing tool: the fixture must not care
}

void leave_orphan(long ms) {
  const pid_t pid = ::fork();
  if (pid < 0) std::_Exit(91);
  if (pid == 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    std::_Exit(0);
  }
  write_all(STDOUT_FILENO, "orphan-pid:" + std::to_string(pid) + "\n");
}

void leave_flooding_orphan(long ms) {
  const pid_t pid = ::fork();
  if (pid < 0) std::_Exit(91);
  if (pid == 0) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (std::size_t done = 0; std::chrono::steady_clock::now() < until; done += 16 * 1024) {
      write_pattern(STDOUT_FILENO, probe::kStdoutSeed, done, 16 * 1024);
    }
    std::_Exit(0);
  }
  write_all(STDERR_FILENO, "orphan-pid:" + std::to_string(pid) + "\n");
}

void leave_daemon(long ms) {
  int report[2];
  if (::pipe(report) != 0) std::_Exit(93);
  const pid_t first = ::fork();
  if (first < 0) std::_Exit(93);
  if (first == 0) {
    ::setsid();
    if (::fork() != 0) std::_Exit(0);  // the daemon's parent goes at once
    const int null = ::open("/dev/null", O_RDWR);
    for (int fd = 0; fd <= 2; ++fd) ::dup2(null, fd);
    const std::string pid = std::to_string(::getpid());
    write_all(report[1], pid);
    ::close(report[1]);
    ::close(report[0]);
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    std::_Exit(0);
  }
  ::close(report[1]);
  ::waitpid(first, nullptr, 0);
  char buffer[32] = {};
  const ssize_t n = ::read(report[0], buffer, sizeof buffer - 1);
  ::close(report[0]);
  if (n <= 0) std::_Exit(93);
  write_all(STDOUT_FILENO, "daemon-pid:" + std::string(buffer, static_cast<std::size_t>(n)) + "\n");
}

void read_stdin() {
  std::size_t total = 0;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      std::_Exit(92);
    }
    total += static_cast<std::size_t>(n);
  }
  write_all(STDOUT_FILENO, "stdin-bytes:" + std::to_string(total) + "\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 && std::string_view(argv[1]) == "live") return record_live(argc, argv);
  for (int i = 1; i < argc; ++i) {
    const std::string_view command = argv[i];
    const bool has_value = i + 1 < argc;
    const char* value = has_value ? argv[i + 1] : "";
    const auto number = [&] { return std::strtol(value, nullptr, 10); };
    if (command == "bad-utf8") {
      write_all(STDOUT_FILENO, probe::kInvalidUtf8);
    } else if (command == "stdin") {
      read_stdin();
    } else if (command == "fds") {
      print_fds();
    } else if (command == "sigstate") {
      print_signal_state();
    } else if (!has_value) {
      std::fprintf(stderr, "driver_probe: %s needs a value\n", argv[i]);
      return 99;
    } else {
      ++i;
      if (command == "out") {
        write_pattern(STDOUT_FILENO, probe::kStdoutSeed, 0, static_cast<std::size_t>(number()));
      } else if (command == "err") {
        write_pattern(STDERR_FILENO, probe::kStderrSeed, 0, static_cast<std::size_t>(number()));
      } else if (command == "both") {
        write_both(static_cast<std::size_t>(number()));
      } else if (command == "sleep") {
        std::this_thread::sleep_for(std::chrono::milliseconds(number()));
      } else if (command == "exit") {
        std::_Exit(static_cast<int>(number()));
      } else if (command == "signal") {
        ::raise(static_cast<int>(number()));
      } else if (command == "orphan") {
        leave_orphan(number());
      } else if (command == "flooding-orphan") {
        leave_flooding_orphan(number());
      } else if (command == "daemon") {
        leave_daemon(number());
      } else if (command == "env") {
        print_env(value);
      } else {
        std::fprintf(stderr, "driver_probe: unknown command %s\n", argv[i - 1]);
        return 99;
      }
    }
  }
  return 0;
}
