#include "confine/confined_run.h"

#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "confine/confine.h"
#include "events/case_events.h"
#include "options/suite_options.h"
#include "platform/utf8_path.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace suite {
namespace {

// Why this system cannot confine a run, asked once: the answer does not
// change while the suite runs.
const std::string& unavailable() {
  static const std::string why = confinement_unavailable();
  return why;
}

const std::filesystem::path& confine_program() {
#ifdef SUITE_CONFINE_PATH
  static const std::filesystem::path program = platform::path_from_utf8(SUITE_CONFINE_PATH);
#else
  static const std::filesystem::path program;
#endif
  return program;
}

bool can_start(const std::filesystem::path& program) {
#ifdef _WIN32
  (void)program;
  return false;
#else
  return ::access(program.c_str(), X_OK) == 0;
#endif
}

}  // namespace

bool tool_runs_confined() {
  return suite_options().confine_tool_runs && unavailable().empty() && !confine_program().empty();
}

void confine_run(ProcessRequest& request) {
  if (!tool_runs_confined() || !can_start(request.program)) return;
  std::vector<std::filesystem::path> writable = sandboxes_of_current_case();
  // A run outside any case, or with a home the case did not make as a
  // sandbox, still writes its own home.
  if (const std::string home = home_of(request); !home.empty()) {
    writable.push_back(platform::path_from_utf8(home));
  }
  if (suite_options().also_writable) writable.push_back(*suite_options().also_writable);
  std::vector<std::string> args;
  for (const std::filesystem::path& folder : writable) {
    // A folder that is not there holds nothing to protect or to write.
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) continue;
    args.emplace_back("--write");
    args.push_back(platform::utf8_text(folder));
  }
  args.emplace_back("--");
  args.push_back(platform::utf8_text(request.program));
  args.insert(args.end(), std::make_move_iterator(request.args.begin()),
              std::make_move_iterator(request.args.end()));
  request.args = std::move(args);
  request.program = confine_program();
}

std::string confinement_notice() {
  constexpr const char* kAnywhere = ": a tool may write anywhere its user can\n";
  if (!suite_options().confine_tool_runs) {
    return std::string("tool runs are not confined (") + kConfineVariable + "=0)" + kAnywhere;
  }
  if (!unavailable().empty())
    return "tool runs are not confined (" + unavailable() + ")" + kAnywhere;
  return {};
}

}  // namespace suite
