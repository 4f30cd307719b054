// Systems without inodes or a way to find holes: a file is known by its path
// and read whole.
#include <chrono>
#include <system_error>

#include "record/file_extents.h"

namespace suite {

std::optional<FileStat> stat_file(const std::filesystem::path& file) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(file, error);
  if (error) {
    return std::nullopt;
  }
  const auto modified = std::filesystem::last_write_time(file, error);
  if (error) {
    return std::nullopt;
  }
  FileStat stat;
  stat.identity = file.generic_string();
  stat.size = size;
  stat.version = std::to_string(size) + "@" + std::to_string(modified.time_since_epoch().count());
  return stat;
}

std::optional<std::vector<Extent>> data_extents(const std::filesystem::path& file,
                                                std::uint64_t size) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) {
    return std::nullopt;
  }
  return std::vector<Extent>{{0, size}};
}

}  // namespace suite
