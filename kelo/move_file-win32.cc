// Without MOVEFILE_REPLACE_EXISTING, MoveFileExW refuses to replace an
// existing destination, atomically.
#include <windows.h>

#include <filesystem>
#include <system_error>

#include "kelo/platform.h"

namespace kelo {

MoveOutcome move_file_no_replace(const std::filesystem::path& from, const std::filesystem::path& to,
                                 std::error_code& error) {
  error.clear();
  if (MoveFileExW(from.c_str(), to.c_str(), 0)) {
    return MoveOutcome::kMoved;
  }
  const DWORD code = GetLastError();
  if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS) {
    return MoveOutcome::kDestinationExists;
  }
  error.assign(static_cast<int>(code), std::system_category());
  return MoveOutcome::kFailed;
}

}  // namespace kelo
