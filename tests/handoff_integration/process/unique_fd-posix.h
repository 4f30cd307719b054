// A file descriptor that closes itself. POSIX only.
#pragma once

#include <unistd.h>

#include "process/unique_resource.h"

namespace suite {

struct FdTraits {
  using Type = int;
  static int none() { return -1; }
  static bool valid(int fd) { return fd >= 0; }
  static void close(int fd) { ::close(fd); }
};

using UniqueFd = UniqueResource<FdTraits>;

}  // namespace suite
