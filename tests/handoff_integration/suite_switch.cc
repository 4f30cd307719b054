#include "suite_switch.h"

#include <cstdlib>

namespace suite {

std::variant<bool, std::string> read_switch(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return false;
  const std::string_view text(value);
  if (text.empty() || text == "0") return false;
  if (text == "1") return true;
  return std::string(name) + " must be " + std::string(kSwitchValues) + ", got '" +
         std::string(text) + "'";
}

}  // namespace suite
