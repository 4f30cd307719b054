#include "case_end/keep_option.h"

#include <cstdlib>
#include <string_view>

namespace suite {

bool keep_failed_sandboxes() {
  static const bool keep = [] {
    const char* value = std::getenv(kKeepVariable);
    return value != nullptr && std::string_view(value) == "1";
  }();
  return keep;
}

}  // namespace suite
