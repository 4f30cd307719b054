#include <string_view>

#include "process/exit_report.h"

namespace suite {

// ToolRun::exit_code holds the DWORD's bits; read back as unsigned, no code
// is ever negated (0x80000000 would negate INT32_MIN).
ExitReport exit_report(std::int32_t code) {
  const auto dword = static_cast<std::uint32_t>(code);
  ExitReport report;
  report.exit = dword;
  if ((dword & 0x80000000u) == 0) {
    report.text = "exit " + std::to_string(dword);
    return report;
  }
  report.text = exit_code_text(dword);
  report.status_name = report.text.substr(std::string_view("exit code ").size());
  return report;
}

}  // namespace suite
