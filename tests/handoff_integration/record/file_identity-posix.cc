/*
 * Builds a device:inode text that hard links and followed symbolic links to one file share.
 */
#include <sys/stat.h>

#include "record/file_digest.h"

namespace suite {

std::string file_identity(const std::filesystem::path& file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) {
    return std::string();
  }
  return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
}

}  // namespace suite
