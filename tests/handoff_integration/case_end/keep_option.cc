#include "case_end/keep_option.h"

#include "process/suite_variable.h"

namespace suite {

bool keep_failed_sandboxes() {
  static const bool keep = suite_variable(kKeepVariable) == "1";
  return keep;
}

}  // namespace suite
