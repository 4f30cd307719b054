// POSIX: the suite's processes are read from /proc, and a process is told
// from a later one given the same pid by its start time (field 22 of its
// stat).
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "canary_platform.h"

namespace canary {

const char* const kNoInstallPath = "/nonexistent/canary";

namespace {

std::optional<std::string> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The entries of a NUL-separated list, an environment or a command line.
std::vector<std::string> entries_of(const std::string& list) {
  std::vector<std::string> entries;
  std::istringstream in(list);
  for (std::string entry; std::getline(in, entry, '\0');) entries.push_back(entry);
  return entries;
}

// Empty once the process is gone.
std::string start_time(const std::string& pid) {
  const std::optional<std::string> stat = read_file("/proc/" + pid + "/stat");
  if (!stat) return {};
  const std::size_t name_end = stat->rfind(") ");
  if (name_end == std::string::npos) return {};
  std::istringstream fields(stat->substr(name_end + 2));
  std::string field;
  // The fields after the name start at the third.
  for (int number = 3; number <= 22; ++number) {
    if (!(fields >> field)) return {};
  }
  return field;
}

// The pids in /proc, this process's among them.
std::vector<std::string> pids() {
  std::vector<std::string> found;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return found;
  while (const dirent* entry = ::readdir(proc)) {
    const std::string name = entry->d_name;
    if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos) {
      found.push_back(name);
    }
  }
  ::closedir(proc);
  return found;
}

}  // namespace

struct ProcessWatch::State {
  std::string tmp;
  std::vector<std::string> binaries;
};

ProcessWatch::ProcessWatch(std::unique_ptr<State> state) : state_(std::move(state)) {}
ProcessWatch::~ProcessWatch() = default;

std::unique_ptr<ProcessWatch> ProcessWatch::start(const fs::path& tmp,
                                                  const std::vector<fs::path>& binaries,
                                                  std::string&) {
  auto state = std::make_unique<State>();
  state->tmp = tmp.string();
  for (const fs::path& binary : binaries) state->binaries.push_back(binary.string());
  return std::unique_ptr<ProcessWatch>(new ProcessWatch(std::move(state)));
}

std::optional<std::vector<Leftover>> ProcessWatch::still_running(std::string& why) const {
  const std::string self = std::to_string(::getpid());
  const std::string in_tmp = state_->tmp + "/";
  const std::string suite_tmpdir = "TMPDIR=" + state_->tmp;
  // A run's own temporary folder lies in its sandbox home, inside `tmp`.
  const std::string run_tmpdir = "TMPDIR=" + in_tmp;
  const std::string sandbox_home = "HOME=" + in_tmp;
  std::vector<Leftover> found;
  std::vector<Leftover> by_home;
  // Processes of other users, and kernel threads, have no readable program
  // link and are skipped; so a walk must at least see this process itself,
  // or it saw nothing and cannot pass.
  bool seen_self = false;
  for (const std::string& pid : pids()) {
    const std::optional<std::string> environ = read_file("/proc/" + pid + "/environ");
    const std::vector<std::string> variables =
        environ ? entries_of(*environ) : std::vector<std::string>{};
    std::error_code unreadable;
    const std::string exe = fs::read_symlink("/proc/" + pid + "/exe", unreadable).string();
    if (!unreadable && !exe.empty()) {
      if (pid == self) seen_self = true;
      bool hit = exe.rfind(in_tmp, 0) == 0;
      for (const std::string& binary : state_->binaries) {
        // Only the suite's own runs: the user's agent may run the same file.
        if (exe == binary &&
            std::any_of(variables.begin(), variables.end(), [&](const std::string& variable) {
              return variable == suite_tmpdir || variable.rfind(run_tmpdir, 0) == 0;
            })) {
          hit = true;
        }
      }
      if (hit) found.push_back({pid, exe, false});
    }
    if (pid == self) continue;
    for (const std::string& variable : variables) {
      if (variable.rfind(sandbox_home, 0) != 0) continue;
      std::string command = read_file("/proc/" + pid + "/cmdline").value_or("");
      std::replace(command.begin(), command.end(), '\0', ' ');
      by_home.push_back({pid, command, true});
      break;
    }
  }
  if (!seen_self) {
    why = "could not read the running processes from /proc";
    return std::nullopt;
  }
  found.insert(found.end(), by_home.begin(), by_home.end());
  return found;
}

std::optional<ProfileFolders> real_profile_folders() { return std::nullopt; }

std::string parent_owner() {
  const std::string parent = std::to_string(::getppid());
  return parent + " " + start_time(parent);
}

bool owner_runs(const std::string& owner) {
  const std::string pid = owner.substr(0, owner.find(' '));
  if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) return false;
  const std::string started = start_time(pid);
  return !started.empty() && owner == pid + " " + started;
}

FileLock::FileLock(const fs::path& file)
    : handle_(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)) {
  if (handle_ < 0) {
    throw std::runtime_error("cannot open " + file.string() + ": " + std::strerror(errno));
  }
  while (::flock(static_cast<int>(handle_), LOCK_EX) != 0 && errno == EINTR) {
  }
}

FileLock::~FileLock() { ::close(static_cast<int>(handle_)); }

}  // namespace canary
