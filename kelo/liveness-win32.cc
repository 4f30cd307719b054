#include <windows.h>

#include <cstdint>

#include "kelo/platform.h"

namespace kelo {

bool process_alive(std::int64_t pid) noexcept {
  // Process ids are DWORDs; 0 is the idle process and 0xFFFFFFFF no process.
  if (pid <= 0 || pid >= 0xFFFFFFFFll) {
    return false;
  }
  HANDLE process =
      OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  if (process == nullptr) {
    // The process exists but may not be opened by us.
    return GetLastError() == ERROR_ACCESS_DENIED;
  }
  const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  CloseHandle(process);
  return running;
}

std::int64_t current_process_id() noexcept { return GetCurrentProcessId(); }

}  // namespace kelo
