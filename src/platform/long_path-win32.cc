/*
 * Asks Windows for a path's absolute form, then puts the extended-length prefix in front of it.
 */
#include <windows.h>

#include <string>

#include "platform/long_path.h"

namespace platform {

std::filesystem::path extended_length_path(const std::filesystem::path& path) {
  const std::wstring& text = path.native();
  if (text.starts_with(L"\\\\?\\") || text.starts_with(L"\\\\.\\")) {
    return path;
  }
  std::wstring full(MAX_PATH, L'\0');
  while (true) {
    const DWORD length =
        GetFullPathNameW(text.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0) {
      return path;
    }
    // On success the count leaves out the closing null; with too small a buffer it is the size
    // needed, null included, and the loop tries again.
    if (length < full.size()) {
      full.resize(length);
      break;
    }
    full.resize(length);
  }
  if (full.starts_with(L"\\\\")) {
    return std::filesystem::path(L"\\\\?\\UNC\\" + full.substr(2));
  }
  return std::filesystem::path(L"\\\\?\\" + full);
}

}  // namespace platform
