/*
 * Holds the parsed switch as either a bool or a problem text; each accessor reads its own
 * alternative and otherwise returns false or empty.
 */
#include "case_end/keep_option.h"

#include <variant>

#include "process/suite_variable.h"
#include "suite_switch.h"

namespace suite {
namespace {

const std::variant<bool, std::string>& keep_setting() {
  // Initialised on first use; later changes to the variable go unseen.
  static const std::variant<bool, std::string> setting =
      read_switch(kKeepVariable, suite_variable(kKeepVariable));
  return setting;
}

}  // namespace

bool keep_failed_sandboxes() {
  const bool* keep = std::get_if<bool>(&keep_setting());
  return keep != nullptr && *keep;
}

std::string keep_option_problem() {
  const std::string* problem = std::get_if<std::string>(&keep_setting());
  return problem != nullptr ? *problem : std::string();
}

}  // namespace suite
