/*
 * Turns the switch's reading into a decision for supervise(): a message goes to stderr with status
 * 2, a bool becomes run_here; later calls reuse the first reading.
 */
#include "supervisor/in_process_option.h"

#include <iostream>
#include <string>
#include <variant>

#include "process/suite_variable.h"
#include "suite_switch.h"

namespace suite {

InProcess in_process_setting() {
  static const std::variant<bool, std::string> setting =
      read_switch(kInProcessVariable, suite_variable(kInProcessVariable));
  if (const auto* problem = std::get_if<std::string>(&setting)) {
    std::cerr << "handoff_integration: " << *problem << "\n";
    return {false, 2};
  }
  return {std::get<bool>(setting), std::nullopt};
}

}  // namespace suite
