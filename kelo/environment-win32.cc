// The environment on Windows, read as UTF-16 from the process's own block.
// The C runtime's narrow copy (getenv) is in the ANSI code page, which turns
// a home like "C:\Users\José" into bytes that are not UTF-8 and a "ж" into
// "?"; its wide copy (_wgetenv) misses changes made through the system.
#include <windows.h>

#include <optional>
#include <string>

#include "kelo/platform.h"
#include "platform/utf16.h"

namespace kelo {

const char* home_variable() { return "USERPROFILE"; }

std::optional<std::string> environment_variable(const char* name) {
  const std::wstring wide_name = platform::utf16_from_utf8(name);
  std::wstring value(256, L'\0');
  while (true) {
    SetLastError(ERROR_SUCCESS);
    const DWORD length =
        GetEnvironmentVariableW(wide_name.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (length == 0) {
      // Zero is also the length of a variable that is set but empty.
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
        return std::nullopt;
      }
      return std::string();
    }
    // Too small a buffer: the length returned counts the terminating null.
    if (length < value.size()) {
      value.resize(length);
      return platform::utf8_from_utf16(value);
    }
    value.resize(length);
  }
}

}  // namespace kelo
