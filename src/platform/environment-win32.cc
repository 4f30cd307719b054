#include <windows.h>

#include "platform/environment.h"
#include "platform/utf16.h"

namespace platform {

std::optional<std::string> environment_variable(const char* name) {
  const std::wstring wide_name = utf16_from_utf8(name);
  std::wstring value(256, L'\0');
  for (;;) {
    ::SetLastError(ERROR_SUCCESS);
    const DWORD length = ::GetEnvironmentVariableW(wide_name.c_str(), value.data(),
                                                   static_cast<DWORD>(value.size()));
    if (length == 0) {
      // Zero is also the length of a variable that is set but empty.
      if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    if (length < value.size()) {
      value.resize(length);
      return utf8_from_utf16(value);
    }
    // Too small a buffer: the length returned counts the terminating null.
    value.resize(length);
  }
}

}  // namespace platform
