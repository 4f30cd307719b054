/*
 * Copies the value out of getenv's storage; a set but empty variable stays distinct from an unset
 * one.
 */
#include <cstdlib>

#include "process/suite_variable.h"

namespace suite {

std::optional<std::string> suite_variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace suite
