/*
 * Identifies files by device and inode and finds their data with lseek(). stat_file() follows a
 * symbolic link, while data_extents() refuses to open one, so a link can be examined yet gives no
 * extents.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "process/subprocess.h"
#include "record/file_extents.h"

namespace suite {

std::optional<FileStat> stat_file(const std::filesystem::path& file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) {
    return std::nullopt;
  }
  FileStat stat;
  stat.identity = std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
  stat.size = static_cast<std::uint64_t>(info.st_size);
  // The nanoseconds tell apart two writes of equal size within one second, where the file system
  // records times that finely.
  stat.version = std::to_string(info.st_size) + "@" + std::to_string(info.st_mtim.tv_sec) + "." +
                 std::to_string(info.st_mtim.tv_nsec);
  return stat;
}

std::optional<std::vector<Extent>> data_extents(const std::filesystem::path& file,
                                                std::uint64_t size) {
  const UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!fd.valid()) {
    return std::nullopt;
  }
  std::vector<Extent> extents;
  off_t at = 0;
  while (static_cast<std::uint64_t>(at) < size) {
    // With data at 0-4096 and 8192-12288 of a 12288-byte file, the loop yields {0, 4096} and
    // {8192, 4096}.
    const off_t data = ::lseek(fd.get(), at, SEEK_DATA);
    if (data < 0) {
      if (errno == ENXIO) {
        break;  // holes to the end
      }
      return std::vector<Extent>{{0, size}};  // the file system cannot say
    }
    off_t hole = ::lseek(fd.get(), data, SEEK_HOLE);
    // A file that grew after it was examined may have its next hole past `size`; the extent then
    // stops at `size`.
    if (hole < 0 || static_cast<std::uint64_t>(hole) > size) {
      hole = static_cast<off_t>(size);
    }
    extents.push_back({static_cast<std::uint64_t>(data), static_cast<std::uint64_t>(hole - data)});
    at = hole;
  }
  return extents;
}

}  // namespace suite
