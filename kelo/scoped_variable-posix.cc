#include <cstdlib>
#include <string>
#include <utility>

#include "kelo/platform.h"
#include "kelo/test_util.h"

namespace kelo::testing {
namespace {

void put(const std::string& name, std::string_view value) {
  if (value.empty()) {
    unsetenv(name.c_str());
  } else {
    setenv(name.c_str(), std::string(value).c_str(), 1);
  }
}

}  // namespace

ScopedVariable::ScopedVariable(std::string name, std::string_view value)
    : name_(std::move(name)), earlier_(environment_variable(name_.c_str())) {
  put(name_, value);
}

ScopedVariable::~ScopedVariable() { put(name_, earlier_.value_or("")); }

}  // namespace kelo::testing
