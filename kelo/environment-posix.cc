// The environment on POSIX: the bytes of each value as they are.
#include <cstdlib>
#include <optional>
#include <string>

#include "kelo/platform.h"

namespace kelo {

const char* home_variable() { return "HOME"; }

std::optional<std::string> environment_variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) {
    return std::nullopt;
  }
  return std::string(value);
}

}  // namespace kelo
