/*
 * Makes and opens each folder relative to its parent's descriptor, so past `top` the system is
 * handed single names, not the growing path.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "case_end/deep_chain.h"

namespace suite {

std::string deep_chain_name(int level) {
  std::string name = "level-" + std::to_string(level) + "-";
  // Level 12 gives "level-12-", 9 bytes, then 41 of 'x'.
  name.resize(kDeepChainNameBytes, 'x');
  return name;
}

int make_deep_chain(const std::string& top, int levels, std::string* bottom) {
  int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (bottom != nullptr) *bottom = top;
  for (int level = 0; fd >= 0 && level < levels; ++level) {
    const std::string name = deep_chain_name(level);
    if (bottom != nullptr) *bottom += "/" + name;
    const int next = ::mkdirat(fd, name.c_str(), 0700) == 0
                         ? ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                         : -1;
    // close() may overwrite errno, which explains a -1 to the caller.
    const int error = errno;
    ::close(fd);
    errno = error;
    fd = next;
  }
  return fd;
}

}  // namespace suite
