// _wputenv changes the C runtime's narrow and wide copies of the environment
// and the system's block together, so a test sees what a user's process
// would see whichever of them the code under test reads.
#include <stdlib.h>

#include <string>

#include "kelo/test_util.h"
#include "platform/utf16.h"

namespace kelo::testing {

// "NAME=" alone removes the variable.
void put_variable(const std::string& name, std::string_view value) {
  const std::wstring entry =
      platform::utf16_from_utf8(name) + L"=" + platform::utf16_from_utf8(value);
  _wputenv(entry.c_str());
}

}  // namespace kelo::testing
