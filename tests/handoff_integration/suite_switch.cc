/*
 * Maps the accepted spellings to a bool and everything else, such as "true" or "01", to a message
 * quoting it.
 */
#include "suite_switch.h"

namespace suite {

std::variant<bool, std::string> read_switch(const char* name,
                                            const std::optional<std::string>& value) {
  if (!value || value->empty() || *value == "0") return false;
  if (*value == "1") return true;
  return std::string(name) + " must be " + std::string(kSwitchValues) + ", got '" + *value + "'";
}

}  // namespace suite
