// A poll under a wrapper (KELO_UNDER_WRAPPER=1): with a handoff pending it
// defers with exit code 2 instead of relaying; without one it polls as usual.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "cases.h"
#include "driver.h"
#include "fixtures.h"
#include "perch_fixtures.h"
#include "text/text.h"

namespace suite {
namespace {

constexpr int kWrapperDeferExitCode = 2;

}  // namespace

CASE_DEFINITION(under_wrapper_env_causes_exit_2_and_defer_tag) {
  constexpr std::string_view kId = "under-wrap-defer-test";

  const TempDir install_dir = TempDir::create();
  copy_tool_into(install_dir.path());
  const TempDir home = make_sandbox_home(manifest_for_install_path(install_dir.path()));

  const ToolRun run = require_run(poll_once_command(home.path(), kId, "5", PollRole::kPsyche)
                                      .env("KELO_UNDER_WRAPPER", "1")
                                      .env("ZIB_TRAMPOLINE_GUARD", "1")
                                      .output(),
                                  "failed to run kelo poll");
  const std::string stderr_text = lossy_text(run.stderr_bytes);
  const std::string stdout_text = lossy_text(run.stdout_bytes);

  ASSERT_EQ(exit_of(run), ExitCode{kWrapperDeferExitCode})
      << "exit code must be 2 for HANDOFF_DEFER; stderr='" << shown_stream(stderr_text)
      << "' stdout='" << shown_stream(stdout_text) << "'";
  const std::string defer_tag = "HANDOFF_DEFER:" + std::string(kId);
  if (!contains(stderr_text, defer_tag)) {
    FAIL() << "stderr must contain '" << defer_tag << "'; got: " << shown_stream(stderr_text);
  }
  const std::string relay = "HANDOFF:" + std::string(kId) + " target=";
  if (contains(stderr_text, relay)) {
    FAIL() << "stderr must NOT contain stdio-relay 'HANDOFF:" << kId
           << " target='; got: " << shown_stream(stderr_text);
  }
}

CASE_DEFINITION(under_wrapper_env_without_handoff_polls_normally) {
  constexpr std::string_view kId = "under-wrap-no-handoff-test";

  const TempDir home = make_sandbox_home(std::nullopt);
  const ToolRun run = require_run(poll_once_command(home.path(), kId, "2", PollRole::kPsyche)
                                      .env("KELO_UNDER_WRAPPER", "1")
                                      .output(),
                                  "failed to run kelo poll");
  const std::string stderr_text = lossy_text(run.stderr_bytes);
  const std::string stdout_text = lossy_text(run.stdout_bytes);

  ASSERT_EQ(exit_of(run), ExitCode{0})
      << "without handoff, poll must exit 0 on PULSE_TRIGGER; stderr='" << shown_stream(stderr_text)
      << "' stdout='" << shown_stream(stdout_text) << "'";
  if (!contains(stdout_text, "PULSE_TRIGGER")) {
    FAIL() << "stdout must contain PULSE_TRIGGER; got: " << shown_stream(stdout_text);
  }
  if (contains(stderr_text, "HANDOFF_DEFER:")) {
    FAIL() << "stderr must NOT contain HANDOFF_DEFER when no handoff is pending; got: "
           << shown_stream(stderr_text);
  }
}

}  // namespace suite
