// /proc, read with plain read(2): a process that ends while its file is
// read makes the read fail (ESRCH), which the streams library would turn
// into an exception.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

#include "process/eintr-posix.h"
#include "process/process_table.h"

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
  return stat;
}

std::optional<ProcStat> read_proc_stat(pid_t pid) {
  const std::string text = read_all("/proc/" + std::to_string(pid) + "/stat");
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

}  // namespace suite
