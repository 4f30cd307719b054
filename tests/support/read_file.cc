#include "test_support/read_file.h"

#include <fstream>
#include <iterator>

#include "platform/long_path.h"

namespace test_support {

std::optional<std::string> read_file(const std::filesystem::path& path) {
  std::ifstream in(platform::extended_length_path(path), std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace test_support
