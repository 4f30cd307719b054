/*
 * Maps wait statuses to exit codes and signal numbers to printable names.
 */
#include <string.h>
#include <sys/wait.h>

#include "process/wait_status.h"

namespace suite {

std::optional<std::int32_t> decode_wait_status(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return -WTERMSIG(status);
  return std::nullopt;
}

std::string signal_name(int signal) {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 32))
  // sigabbrev_np gives "INT" for 2, without the prefix, and null for an unknown number, which
  // falls through.
  if (const char* abbrev = ::sigabbrev_np(signal)) return std::string("SIG") + abbrev;
#endif
  return "signal " + std::to_string(signal);
}

}  // namespace suite
