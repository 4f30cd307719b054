// Where a file holds data, for reading a sparse file without its holes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace suite {

struct Extent {
  std::uint64_t offset;
  std::uint64_t length;
};

// What the system knows of a file without reading it.
struct FileStat {
  std::string identity;  // "<device>:<inode>", or the path
  std::string version;   // size and modification time, as text
  std::uint64_t size = 0;
};

std::optional<FileStat> stat_file(const std::filesystem::path& file);

// The parts of `file` (of `size` bytes) that hold data, in order; the whole
// file as one part where the system cannot say. Empty for a file of holes
// only. nullopt when the file cannot be opened.
std::optional<std::vector<Extent>> data_extents(const std::filesystem::path& file,
                                                std::uint64_t size);

}  // namespace suite
