#include "process/exit_report.h"

namespace suite {

// The driver reports a run ended by signal N as exit code -N.
ExitReport exit_report(std::int32_t code) {
  ExitReport report;
  report.text = "exit " + std::to_string(code);
  if (code < 0) {
    report.signal = -code;
  } else {
    report.exit = code;
  }
  return report;
}

}  // namespace suite
