/*
 * Hands Utf8Console the real console's output code page through captureless lambdas, which convert
 * to plain function pointers.
 */
#include "process/console.h"
#include "process/subprocess.h"

namespace suite {

const ConsoleCodePage& console_code_page() {
  static const ConsoleCodePage system{
      []() -> unsigned int { return ::GetConsoleOutputCP(); },
      [](unsigned int code_page) { return ::SetConsoleOutputCP(code_page) != FALSE; }};
  return system;
}

}  // namespace suite
