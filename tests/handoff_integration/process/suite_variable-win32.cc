#include "platform/utf16.h"
#include "process/subprocess.h"
#include "process/suite_variable.h"

namespace suite {

std::optional<std::string> suite_variable(const char* name) {
  const std::wstring wide_name = platform::utf16_from_utf8(name);
  std::wstring value(64, L'\0');
  for (;;) {
    ::SetLastError(ERROR_SUCCESS);
    const DWORD n = ::GetEnvironmentVariableW(wide_name.c_str(), value.data(),
                                              static_cast<DWORD>(value.size()));
    if (n == 0) {
      // Set and empty also reads 0, with no error.
      if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    if (n < value.size()) {
      value.resize(n);
      return platform::utf8_from_utf16(value);
    }
    value.resize(n);  // n counts the terminating NUL when the buffer was short
  }
}

}  // namespace suite
