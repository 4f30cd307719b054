#include <dirent.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <string>

#include "orphans.h"

namespace verdict {
namespace {

pid_t parent_of(const std::string& pid) {
  std::ifstream stat("/proc/" + pid + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The command name may hold spaces and parentheses; fields resume after the last ')'.
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  char state = 0;
  int ppid = -1;
  if (std::sscanf(text.c_str() + close + 1, " %c %d", &state, &ppid) != 2) return -1;
  return ppid;
}

std::string executable_of(const std::string& pid) {
  char buffer[PATH_MAX];
  const ssize_t n = ::readlink(("/proc/" + pid + "/exe").c_str(), buffer, sizeof buffer - 1);
  return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

}  // namespace

void adopt_orphans() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }

int end_orphans(const char* suite_executable) {
  char resolved[PATH_MAX];
  const std::string suite =
      ::realpath(suite_executable, resolved) != nullptr ? resolved : suite_executable;
  // A child that another thread has just started may not have reached exec
  // yet and still shows this program's own executable: not an orphan.
  const std::string self = executable_of("self");
  int ended = 0;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return 0;
  while (const dirent* entry = ::readdir(proc)) {
    const std::string name = entry->d_name;
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    if (parent_of(name) != ::getpid()) continue;
    const std::string exe = executable_of(name);
    if (exe == suite || exe == self) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(name));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ++ended;
  }
  ::closedir(proc);
  return ended;
}

}  // namespace verdict
