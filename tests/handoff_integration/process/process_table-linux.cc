// The process table of Linux, read from /proc, and the ending of this
// process's children through pid descriptors. /proc is read with plain
// read(2): a process that ends while its file is read makes the read fail
// (ESRCH), which the streams library would turn into an exception.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <thread>
#include <utility>

#include "process/process_table.h"
#include "process/subprocess.h"

namespace suite {
namespace {

constexpr std::size_t kShownCommandLine = 300;

// Reads one whitespace-separated number from `text` at `at`, moving past it.
template <typename Number>
bool next_number(std::string_view text, std::size_t& at, Number& value) {
  while (at < text.size() && text[at] == ' ') ++at;
  const auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), value);
  if (error != std::errc()) return false;
  at = static_cast<std::size_t>(end - text.data());
  return true;
}

// The whole of a small /proc file, or as much as could be read.
std::string read_all(const std::string& path) {
  std::string text;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = retry_on_eintr([&] { return ::read(fd, buffer, sizeof buffer); });
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return text;
}

}  // namespace

bool process_table_available() { return true; }

std::optional<ProcStat> parse_proc_stat(std::string_view text) {
  // "pid (comm) state ppid pgrp session ..."
  const std::size_t close = text.rfind(')');
  if (close == std::string_view::npos) return std::nullopt;
  std::size_t at = close + 1;
  while (at < text.size() && text[at] == ' ') ++at;
  if (at >= text.size()) return std::nullopt;
  ProcStat stat;
  stat.state = text[at++];
  pid_t group = 0;
  if (!next_number(text, at, stat.parent) || !next_number(text, at, group) ||
      !next_number(text, at, stat.session)) {
    return std::nullopt;
  }
  // tty_nr, tpgid (-1 without a terminal), flags and four fault counts come
  // before the times.
  long long skipped = 0;
  for (int field = 0; field < 7; ++field) {
    if (!next_number(text, at, skipped)) return stat;
  }
  std::uint64_t user = 0;
  std::uint64_t system = 0;
  if (next_number(text, at, user) && next_number(text, at, system)) {
    stat.user_ticks = user;
    stat.system_ticks = system;
  }
  return stat;
}

std::string read_proc_text(pid_t pid, std::string_view name) {
  return read_all("/proc/" + std::to_string(pid) + "/" + std::string(name));
}

std::optional<ProcStat> read_proc_stat(pid_t pid) {
  const std::string text = read_proc_text(pid, "stat");
  if (text.empty()) return std::nullopt;
  return parse_proc_stat(text);
}

std::vector<pid_t> list_processes() {
  std::vector<pid_t> pids;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return pids;
  while (const dirent* entry = ::readdir(proc)) {
    const std::string_view name = entry->d_name;
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (error == std::errc() && end == name.data() + name.size() && pid > 0) pids.push_back(pid);
  }
  ::closedir(proc);
  return pids;
}

std::vector<ChildProcess> own_children() {
  std::vector<ChildProcess> children;
  const pid_t self = ::getpid();
  for (const pid_t pid : list_processes()) {
    const auto stat = read_proc_stat(pid);
    if (stat && stat->parent == self) children.push_back({pid, stat->state});
  }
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

// --- what a run leaves

namespace {

// The pids a /proc/PID/task/TID/children file lists, for every thread of
// `pid`; false where the kernel keeps no such list.
bool listed_children(pid_t pid, std::vector<pid_t>& out) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = ::opendir(tasks.c_str());
  if (dir == nullptr) return true;  // gone: it has no children to give
  bool kept = true;
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    const std::string file = tasks + "/" + entry->d_name + "/children";
    if (::access(file.c_str(), F_OK) != 0) {
      kept = errno != ENOENT;
      if (!kept) break;
      continue;
    }
    const std::string text = read_all(file);
    std::size_t at = 0;
    pid_t child = 0;
    while (next_number(text, at, child)) out.push_back(child);
  }
  ::closedir(dir);
  return kept;
}

}  // namespace

std::vector<ChildProcess> own_descendants() {
  std::vector<ChildProcess> found;
  std::vector<pid_t> pending;
  if (listed_children(::getpid(), pending)) {
    while (!pending.empty()) {
      const pid_t pid = pending.back();
      pending.pop_back();
      const auto stat = read_proc_stat(pid);
      if (!stat) continue;
      found.push_back({pid, stat->state});
      listed_children(pid, pending);
    }
    return found;
  }
  // No lists of children: the whole table, by parents.
  std::vector<std::pair<pid_t, ProcStat>> table;
  for (const pid_t pid : list_processes()) {
    if (const auto stat = read_proc_stat(pid)) table.emplace_back(pid, *stat);
  }
  std::vector<pid_t> below = {::getpid()};
  for (std::size_t next = 0; next < below.size(); ++next) {
    for (const auto& [pid, stat] : table) {
      if (stat.parent == below[next]) {
        found.push_back({pid, stat.state});
        below.push_back(pid);
      }
    }
  }
  return found;
}

std::vector<LeftoverProcess> left_by_run(pid_t pid, const std::vector<ChildProcess>& before,
                                         const std::vector<pid_t>& busy) {
  const auto is_busy = [&busy](pid_t other) {
    return std::ranges::find(busy, other) != busy.end();
  };
  // Whose a process is, by the sessions on its way up to this process: the
  // run's own, another run's (its main process or in its session), or
  // nobody's for sure: one that set up a session of its own and whose
  // parent is gone can have come from any run under way meanwhile.
  enum class Owner { kThisRun, kAnotherRun, kUnsure };
  const pid_t self = ::getpid();
  const auto owner = [&](pid_t candidate, ProcStat stat) {
    for (;;) {
      if (stat.session == pid) return Owner::kThisRun;
      if (is_busy(candidate) || is_busy(stat.session)) return Owner::kAnotherRun;
      candidate = stat.parent;
      const auto parent = candidate != self ? read_proc_stat(candidate) : std::nullopt;
      if (!parent) return Owner::kUnsure;
      stat = *parent;
    }
  };
  std::vector<LeftoverProcess> left;
  for (const ChildProcess& process : own_descendants()) {
    if (process.state == 'Z' || process.pid == pid ||
        std::ranges::any_of(before, [&](const ChildProcess& b) { return b.pid == process.pid; })) {
      continue;
    }
    const auto stat = read_proc_stat(process.pid);
    if (!stat) continue;
    // One nobody's for sure is left to the last of the runs to end: each
    // process is named once.
    const Owner found = owner(process.pid, *stat);
    if (found == Owner::kAnotherRun || (found == Owner::kUnsure && !busy.empty())) continue;
    left.push_back({std::uint64_t(process.pid), command_line_of(process.pid), {}});
  }
  std::ranges::sort(left, {}, &LeftoverProcess::pid);
  return left;
}

// --- ending this process's children

bool become_subreaper() { return ::prctl(PR_SET_CHILD_SUBREAPER, 1) == 0; }

std::string kill_if(pid_t pid, const std::function<bool(const ProcStat&)>& still_ours) {
  const UniqueFd fd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  if (!fd.valid()) {
    if (errno == ESRCH) return {};  // already gone
    if (errno != ENOSYS) return "pidfd_open: " + errno_text(errno);
    // Without pid descriptors (old kernels) the check and the kill are two
    // steps; the window is a pid reused within microseconds.
    const auto stat = read_proc_stat(pid);
    if (stat && still_ours(*stat) && ::kill(pid, SIGKILL) != 0 && errno != ESRCH) {
      return "kill: " + errno_text(errno);
    }
    return {};
  }
  const auto stat = read_proc_stat(pid);
  if (stat && still_ours(*stat) &&
      ::syscall(SYS_pidfd_send_signal, fd.get(), SIGKILL, nullptr, 0) != 0 && errno != ESRCH) {
    return "pidfd_send_signal: " + errno_text(errno);
  }
  return {};
}

EndResult end_own_children(const std::function<bool(pid_t)>& keep,
                           std::chrono::milliseconds patience) {
  using Clock = std::chrono::steady_clock;
  EndResult result;
  const pid_t self = ::getpid();
  const auto deadline = Clock::now() + patience;
  auto entry_of = [&result](pid_t pid) {
    return std::find_if(result.killed.begin(), result.killed.end(),
                        [pid](const LeftoverProcess& p) { return p.pid == std::uint64_t(pid); });
  };
  for (;;) {
    std::vector<ChildProcess> children;
    for (const ChildProcess& child : own_children()) {
      if (!keep || !keep(child.pid)) children.push_back(child);
    }
    if (children.empty()) return result;
    if (Clock::now() >= deadline) {
      result.gave_up = true;
      const std::string seconds =
          std::to_string(std::chrono::ceil<std::chrono::seconds>(patience).count()) + " s";
      for (const ChildProcess& child : children) {
        if (auto found = entry_of(child.pid); found != result.killed.end()) {
          if (found->not_ended.empty())
            found->not_ended = "still running " + seconds + " after it was killed";
        } else if (child.state != 'Z') {
          result.killed.push_back({std::uint64_t(child.pid), command_line_of(child.pid),
                                   "not ended within " + seconds});
        }
      }
      return result;
    }
    for (const ChildProcess& child : children) {
      // A zombie has already ended; it only needs collecting. One killed
      // before and still there is waited for, not named twice.
      if (child.state == 'Z' || entry_of(child.pid) != result.killed.end()) continue;
      LeftoverProcess process{std::uint64_t(child.pid), command_line_of(child.pid), {}};
      process.not_ended =
          kill_if(child.pid, [self](const ProcStat& stat) { return stat.parent == self; });
      result.killed.push_back(std::move(process));
    }
    for (const ChildProcess& child : children) {
      // Another thread may collect it first (the verdict runner's reaper):
      // ECHILD means it is gone all the same.
      while (retry_on_eintr([&] { return ::waitpid(child.pid, nullptr, WNOHANG); }) == 0 &&
             Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
  }
}

}  // namespace suite
