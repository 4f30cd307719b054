// A no-replace move on POSIX: link() fails with EEXIST when the destination
// exists, atomically, so an existing file is never replaced; the source is
// unlinked only once the new name is in place.
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "kelo/platform.h"

namespace kelo {

MoveOutcome move_file_no_replace(const std::filesystem::path& from, const std::filesystem::path& to,
                                 std::error_code& error) {
  error.clear();
  if (link(from.c_str(), to.c_str()) == 0) {
    if (unlink(from.c_str()) != 0) {
      error.assign(errno, std::generic_category());
    }
    return MoveOutcome::kMoved;
  }
  const int link_error = errno;
  if (link_error == EEXIST) {
    return MoveOutcome::kDestinationExists;
  }
  if (link_error != EPERM && link_error != ENOTSUP && link_error != EOPNOTSUPP &&
      link_error != EMLINK) {
    error.assign(link_error, std::generic_category());
    return MoveOutcome::kFailed;
  }
  // A file system without hard links: check, then rename. Not atomic against
  // a writer creating the same name in between, which only another kelo
  // relocating the same perch at the same moment could do.
  if (std::filesystem::exists(std::filesystem::symlink_status(to, error))) {
    return MoveOutcome::kDestinationExists;
  }
  error.clear();
  std::filesystem::rename(from, to, error);
  return error ? MoveOutcome::kFailed : MoveOutcome::kMoved;
}

}  // namespace kelo
