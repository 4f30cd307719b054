// On Linux the suite is a child subreaper: a process started by a tool run
// whose parent has exited (setsid and a double fork included) is re-parented
// to the suite. At the end of a case every such child is killed and reaped;
// killing one hands its own children to the suite in turn, so the walk
// repeats until the suite has no child left. Only the suite's own, not yet
// reaped children are ever signalled, so a process id can never have been
// reused by an unrelated process. Elsewhere no orphan is in reach and
// nothing is done.
#include "case_processes.h"

#ifdef __linux__
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>
#endif

namespace suite {

#ifdef __linux__
namespace {

// How long killed processes may take to be gone (one in uninterruptible
// sleep ends when the kernel lets it).
constexpr std::chrono::seconds kReapLimit{10};
constexpr std::size_t kShownCommandLine = 300;

struct Child {
  pid_t pid = 0;
  char state = '?';
};

// The whole of a small /proc file, or as much as could be read. Plain
// read(2): a process that ends while its file is read makes the read fail
// (ESRCH), which the streams library would turn into an exception.
std::string read_all(const std::string& path) {
  std::string text;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return text;
}

// The suite's direct children, zombies included, from /proc/<pid>/stat.
std::vector<Child> own_children() {
  std::vector<Child> children;
  const pid_t self = ::getpid();
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return children;
  while (const dirent* entry = ::readdir(proc)) {
    const std::string name = entry->d_name;
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    // A process may end while it is read; an empty or short text skips it.
    const std::string stat = read_all("/proc/" + name + "/stat");
    // The command name may hold spaces and parentheses; fields resume after the last ')'.
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    Child child;
    int ppid = 0;
    if (std::sscanf(stat.c_str() + close + 1, " %c %d", &child.state, &ppid) != 2) continue;
    if (ppid != self) continue;
    child.pid = static_cast<pid_t>(std::stol(name));
    children.push_back(child);
  }
  ::closedir(proc);
  return children;
}

std::string command_line_of(pid_t pid) {
  std::string text = read_all("/proc/" + std::to_string(pid) + "/cmdline");
  while (!text.empty() && text.back() == '\0') text.pop_back();
  for (char& c : text) {
    if (c == '\0') c = ' ';
  }
  if (text.empty()) {
    text = read_all("/proc/" + std::to_string(pid) + "/comm");
    while (!text.empty() && text.back() == '\n') text.pop_back();
    text = "[" + text + "]";
  }
  if (text.size() > kShownCommandLine) text = text.substr(0, kShownCommandLine) + "...";
  return text;
}

}  // namespace

void keep_descendants_in_reach() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }

void begin_case_processes() {}

std::vector<LeftoverProcess> end_case_processes() {
  using Clock = std::chrono::steady_clock;
  std::vector<LeftoverProcess> leftovers;
  const auto deadline = Clock::now() + kReapLimit;
  for (std::vector<Child> children = own_children(); !children.empty(); children = own_children()) {
    for (const Child& child : children) {
      // A zombie has already ended; it only needs reaping.
      if (child.state == 'Z') continue;
      leftovers.push_back({static_cast<std::uint64_t>(child.pid), command_line_of(child.pid)});
      ::kill(child.pid, SIGKILL);
    }
    for (const Child& child : children) {
      while (::waitpid(child.pid, nullptr, WNOHANG) == 0 && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    if (Clock::now() >= deadline) break;
  }
  return leftovers;
}

#else

void keep_descendants_in_reach() {}
void begin_case_processes() {}
std::vector<LeftoverProcess> end_case_processes() { return {}; }

#endif

}  // namespace suite
