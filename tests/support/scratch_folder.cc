#include "test_support/scratch_folder.h"

#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

#include "platform/long_path.h"
#include "platform/utf8_path.h"

namespace test_support {

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder(std::string_view prefix) {
  std::random_device entropy;
  std::error_code error;
  const fs::path base = fs::temp_directory_path(error);
  if (error) throw std::runtime_error("no temporary folder: " + error.message());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name =
        std::string(prefix) + std::to_string(entropy()) + std::to_string(entropy());
    const fs::path candidate = base / platform::path_from_utf8(name);
    if (fs::create_directory(candidate, error)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot make a folder under " + platform::utf8_text(base));
}

// Through the long form of the path: a test may leave a tree deeper than
// Windows' 260-character limit.
ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  fs::remove_all(platform::extended_length_path(path_), ignored);
}

}  // namespace test_support
