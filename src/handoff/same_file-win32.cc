// Canonicalisation on Windows: open the path without read or write access,
// sharing everything (so a running executable or a directory can be opened),
// and ask the system for the final path of the handle. Links and junctions
// are followed by the open itself.
#include <windows.h>

#include <filesystem>
#include <new>
#include <optional>
#include <string>

#include "handoff/same_file_internal.h"

namespace handoff::internal {
namespace {

class ScopedHandle {
 public:
  explicit ScopedHandle(HANDLE handle) : handle_(handle) {}
  ~ScopedHandle() {
    if (handle_ != INVALID_HANDLE_VALUE) {
      CloseHandle(handle_);
    }
  }
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

}  // namespace

std::optional<std::filesystem::path> canonicalize(const std::filesystem::path& path) noexcept {
  try {
    const ScopedHandle file(
        CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) {
      return std::nullopt;
    }
    std::wstring buffer(MAX_PATH, L'\0');
    while (true) {
      const DWORD length = GetFinalPathNameByHandleW(
          file.get(), buffer.data(), static_cast<DWORD>(buffer.size()), FILE_NAME_NORMALIZED);
      if (length == 0) {
        return std::nullopt;
      }
      // On success the length excludes the terminator; when the buffer is too
      // small it is the size needed including the terminator.
      if (length < buffer.size()) {
        buffer.resize(length);
        return std::filesystem::path(buffer);
      }
      buffer.resize(length);
    }
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

}  // namespace handoff::internal
