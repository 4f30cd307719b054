// _wputenv changes the C runtime's narrow and wide copies of the environment
// and the system's block together, so a test sees what a user's process
// would see whichever of them the code under test reads.
#include <stdlib.h>

#include <string>
#include <utility>

#include "kelo/platform.h"
#include "kelo/test_util.h"
#include "kelo/utf16-win32.h"

namespace kelo::testing {
namespace {

// "NAME=" alone removes the variable.
void put(const std::string& name, std::string_view value) {
  const std::wstring entry = utf16_from_utf8(name) + L"=" + utf16_from_utf8(value);
  _wputenv(entry.c_str());
}

}  // namespace

ScopedVariable::ScopedVariable(std::string name, std::string_view value)
    : name_(std::move(name)), earlier_(environment_variable(name_.c_str())) {
  put(name_, value);
}

ScopedVariable::~ScopedVariable() { put(name_, earlier_.value_or("")); }

}  // namespace kelo::testing
