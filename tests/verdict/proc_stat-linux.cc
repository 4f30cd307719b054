/*
 * Reads process facts from /proc. read_proc_stat fetches one stat line and hands it to
 * parse_proc_stat, which needs no file and can be used on plain text; list_processes supplies ids
 * that can be passed to read_proc_stat one by one.
 */
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <string>

#include "proc_stat.h"

namespace verdict {
namespace {

// Reads one whitespace-separated number from `text` at `at`, moving past it.
template <typename Number>
bool next_number(std::string_view text, std::size_t& at, Number& value) {
  while (at < text.size() && text[at] == ' ') ++at;
  // from_chars does not skip leading blanks, hence the loop above. At the end of the text it
  // reports an error, so a truncated line is rejected.
  const auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), value);
  if (error != std::errc()) return false;
  at = static_cast<std::size_t>(end - text.data());
  return true;
}

}  // namespace

// For "42 (a) b) S 7 42 40" the last ')' is the one before S, which gives state S, parent 7 and
// session 40.
std::optional<ProcStat> parse_proc_stat(std::string_view text) {
  // "pid (comm) state ppid pgrp session ..."
  const std::size_t close = text.rfind(')');
  if (close == std::string_view::npos) return std::nullopt;
  std::size_t at = close + 1;
  while (at < text.size() && text[at] == ' ') ++at;
  if (at >= text.size()) return std::nullopt;
  ProcStat stat;
  stat.state = text[at++];
  // The process group is read only to step over it, as the session comes after it.
  pid_t group = 0;
  if (!next_number(text, at, stat.parent) || !next_number(text, at, group) ||
      !next_number(text, at, stat.session)) {
    return std::nullopt;
  }
  return stat;
}

std::optional<ProcStat> read_proc_stat(pid_t pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/stat";
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  // The whole line is far shorter than this; the kernel writes it in one go.
  std::array<char, 1024> buffer;
  ssize_t n = -1;
  do {
    n = ::read(fd, buffer.data(), buffer.size());
  } while (n < 0 && errno == EINTR);
  ::close(fd);
  // Zero bytes are treated like a failed read, so an empty text never reaches the parser.
  if (n <= 0) return std::nullopt;
  return parse_proc_stat(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
}

std::vector<pid_t> list_processes() {
  std::vector<pid_t> pids;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return pids;
  while (const dirent* entry = ::readdir(proc)) {
    const std::string_view name = entry->d_name;
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
    // The number must span the whole name, which drops entries such as "self" and any name with
    // trailing letters.
    if (error == std::errc() && end == name.data() + name.size() && pid > 0) pids.push_back(pid);
  }
  ::closedir(proc);
  return pids;
}

}  // namespace verdict
