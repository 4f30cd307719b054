#include <cstdlib>
#include <string>
#include <utility>

#include "kelo/platform.h"
#include "kelo/test_util.h"

namespace kelo::testing {

ScopedVariable::ScopedVariable(std::string name, std::string_view value)
    : name_(std::move(name)), earlier_(environment_variable(name_.c_str())) {
  setenv(name_.c_str(), std::string(value).c_str(), 1);
}

ScopedVariable::~ScopedVariable() {
  if (earlier_) {
    setenv(name_.c_str(), earlier_->c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

}  // namespace kelo::testing
