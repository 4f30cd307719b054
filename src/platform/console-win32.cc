#include <windows.h>

#include "platform/console.h"

namespace platform {

const ConsoleCodePage& console_code_page() {
  static const ConsoleCodePage system{
      []() -> unsigned int { return ::GetConsoleOutputCP(); },
      [](unsigned int code_page) { return ::SetConsoleOutputCP(code_page) != FALSE; }};
  return system;
}

}  // namespace platform
