// Linux names the running executable in /proc/self/exe, a link that stays
// right even when the tool was started through a relative path or a link.
#include <filesystem>
#include <optional>
#include <system_error>

#include "kelo/platform.h"

namespace kelo {

std::optional<std::filesystem::path> running_executable_path() {
  std::error_code error;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || !path.is_absolute()) {
    return std::nullopt;
  }
  return path;
}

}  // namespace kelo
