// Without MOVEFILE_REPLACE_EXISTING, MoveFileExW refuses to replace an
// existing destination, atomically. Both paths go to the system in their
// extended-length form, which no length limit applies to.
#include <windows.h>

#include <filesystem>
#include <system_error>

#include "kelo/platform.h"

namespace kelo {

MoveOutcome move_file_no_replace(const std::filesystem::path& from, const std::filesystem::path& to,
                                 std::error_code& error) {
  error.clear();
  if (MoveFileExW(extended_length_path(from).c_str(), extended_length_path(to).c_str(), 0)) {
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
