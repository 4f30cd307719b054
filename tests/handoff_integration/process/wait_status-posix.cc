#include <sys/wait.h>

#include "process/wait_status.h"

namespace suite {

std::optional<std::int32_t> decode_wait_status(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return -WTERMSIG(status);
  return std::nullopt;
}

}  // namespace suite
