#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <limits>

#include "kelo/platform.h"

namespace kelo {

bool process_alive(std::int64_t pid) noexcept {
  // Only a positive pid_t names one process: 0 and negative values address
  // process groups (kill(-1, 0) succeeds for everyone), and anything beyond
  // pid_t would be truncated into some unrelated id.
  if (pid <= 0 || pid > std::numeric_limits<pid_t>::max()) {
    return false;
  }
  if (kill(static_cast<pid_t>(pid), 0) == 0) {
    return true;
  }
  // The process exists but belongs to someone we may not signal.
  return errno == EPERM;
}

std::int64_t current_process_id() noexcept { return getpid(); }

}  // namespace kelo
