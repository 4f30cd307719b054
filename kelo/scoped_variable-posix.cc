/*
 * Sets one environment variable of the test process, replacing any earlier value, or removes it.
 */
#include <cstdlib>
#include <string>

#include "kelo/test_util.h"

namespace kelo::testing {

void put_variable(const std::string& name, std::string_view value) {
  if (value.empty()) {
    unsetenv(name.c_str());
  } else {
    setenv(name.c_str(), std::string(value).c_str(), 1);
  }
}

}  // namespace kelo::testing
