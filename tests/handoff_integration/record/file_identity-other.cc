// Systems without inodes: a file is known by its path.
#include <system_error>

#include "record/file_digest.h"

namespace suite {

std::string file_identity(const std::filesystem::path& file) {
  std::error_code error;
  if (!std::filesystem::exists(file, error)) {
    return std::string();
  }
  return file.generic_string();
}

}  // namespace suite
