#include "driver.h"

#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "ceiling_report.h"
#include "confine/confined_run.h"
#include "events/case_events.h"
#include "kelo_bin.h"
#include "options/suite_options.h"
#include "process/subprocess.h"
#include "text/failure.h"
#include "text/text.h"
#include "user_folders.h"

namespace suite {

ToolCommand::ToolCommand(std::filesystem::path program) { request_.program = std::move(program); }

ToolCommand& ToolCommand::arg(std::string_view value) {
  request_.args.emplace_back(value);
  return *this;
}

ToolCommand& ToolCommand::env(std::string_view name, std::string_view value) {
  request_.env_overrides.emplace_back(std::string(name), std::string(value));
  return *this;
}

ToolCommand& ToolCommand::timeout(std::chrono::milliseconds limit) {
  request_.time_limit = limit;
  return *this;
}

ToolCommand& ToolCommand::expect_duration(std::chrono::milliseconds duration) {
  expected_duration_ = duration;
  return *this;
}

RunOutcome ToolCommand::output() const {
  // A run without a limit of its own still ends, at the ceiling (0 s: none).
  ProcessRequest request = request_;
  const std::chrono::seconds ceiling =
      request_.time_limit ? std::chrono::seconds(0)
                          : suite_options().run_ceiling.value_or(std::chrono::seconds(0));
  if (ceiling.count() > 0) request.time_limit = ceiling;
  // Told as asked for: the ceiling and the confinement are the suite's, not
  // part of the run.
  announce_run_begins(request_);
  confine_run(request);
  const auto start = std::chrono::steady_clock::now();
  RunOutcome outcome = run_process(request);
  const auto duration = std::chrono::steady_clock::now() - start;
  announce_run_ended(RunEnded{request_, outcome, duration});
  const auto* run = std::get_if<ToolRun>(&outcome);
  if (ceiling.count() > 0 && run != nullptr && run->timed_out) {
    // Not a check of the case: the tool broke the suite's own bound. A tool
    // that stopped itself is not slow: it waits for a continue that no one
    // will send.
    const std::string within = " within " + std::to_string(ceiling.count()) + " s";
    const std::string diagnosis =
        "\n" + ceiling_diagnosis(CeilingRun{request_, expected_duration_, *run, duration});
    if (!run->stopped_by.empty()) {
      throw CaseFailure("kelo was stopped by " + run->stopped_by + " and did not continue" +
                        within + diagnosis);
    }
    throw CaseFailure("kelo did not exit" + within + diagnosis);
  }
  return outcome;
}

ToolCommand tool_command(const std::filesystem::path& home) {
  const std::string home_text = path_env_value(home);
  ToolCommand command(kelo_bin());
  command.env("HOME", home_text)
      .env("USERPROFILE", home_text)
      .env("ZIB_HOME", path_env_value(home / ".zib"));
  for (const UserFolder& folder : user_folders()) {
    command.env(folder.variable, path_env_value(home / folder.in_home));
  }
  return command;
}

// GoogleTest finds this through the argument's namespace, so it has to stay in the same one as
// ExitCode.
void PrintTo(ExitCode code, std::ostream* out) { *out << exit_report(code.value).text; }

std::string code_text(const ToolRun& run) { return exit_report(run.exit_code).code; }

ToolRun require_run(RunOutcome outcome, std::string_view what) {
  // fail_step must not return here: std::get below would throw on an outcome that holds a
  // StartError.
  if (auto* error = std::get_if<StartError>(&outcome)) fail_step(what, error->description);
  return std::get<ToolRun>(std::move(outcome));
}

}  // namespace suite
