#include "platform/console.h"

namespace platform {

const ConsoleCodePage& console_code_page() {
  static const ConsoleCodePage none{[]() -> unsigned int { return 0; },
                                    [](unsigned int) { return false; }};
  return none;
}

}  // namespace platform
