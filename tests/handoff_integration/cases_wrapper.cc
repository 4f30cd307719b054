// A poll under a wrapper (KELO_UNDER_WRAPPER=1): with a handoff pending it
// defers with exit code 2 instead of relaying; without one it polls as usual.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "cases.h"
#include "diagnosis.h"
#include "driver.h"
#include "fixtures.h"
#include "perch_fixtures.h"
#include "text/text.h"

namespace suite {
namespace {

// Differs from the 0 that the case without a handoff expects, so the exit code alone tells a
// deferral from an ordinary poll.
constexpr int kWrapperDeferExitCode = 2;

}  // namespace

// Three checks tell deferring from relaying: the exit code, the defer tag carrying this poll's id,
// and no relay line for the same id.
CASE_DEFINITION(under_wrapper_env_causes_exit_2_and_defer_tag) {
  constexpr std::string_view kId = "under-wrap-defer-test";

  // The copy is in place before the home is made, because the manifest handed to make_sandbox_home
  // has to name its folder.
  const TempDir install_dir = TempDir::create();
  const std::filesystem::path copy = copy_tool_into(install_dir.path());
  const TempDir home = make_sandbox_home(manifest_for_install_path(install_dir.path()));

  // The guard keeps the tool from forwarding to the copy, so the wrapper variable is what decides
  // how this poll meets the pending handoff.
  const ToolCommand command = poll_once_command(home.path(), kId, "5", PollRole::kPsyche)
                                  .env("KELO_UNDER_WRAPPER", "1")
                                  .env("ZIB_TRAMPOLINE_GUARD", "1");
  CaseSetup setup;
  setup.add(pending_handoff_text(home.path(), copy)).run(command);
  const ToolRun run = require_run(command.output(), "failed to run kelo poll");
  const RunStreams text = streams_of(run);

  ASSERT_EQ(exit_of(run), ExitCode{kWrapperDeferExitCode})
      << "exit code must be 2 for HANDOFF_DEFER; stderr='" << shown_stream(text.err) << "' stdout='"
      << shown_stream(text.out) << "'" << run_ends(text) << setup.text();
  const std::string defer_tag = "HANDOFF_DEFER:" + std::string(kId);
  if (!contains(text.err, defer_tag)) {
    FAIL() << "stderr must contain '" << defer_tag << "'; got: " << shown_stream(text.err)
           << missing_from_stderr(defer_tag, text) << setup.text();
  }
  // The defer tag cannot trip this search: "HANDOFF_DEFER:" has an underscore where the relay text
  // has its colon.
  const std::string relay = "HANDOFF:" + std::string(kId) + " target=";
  if (contains(text.err, relay)) {
    FAIL() << "stderr must NOT contain stdio-relay 'HANDOFF:" << kId
           << " target='; got: " << shown_stream(text.err) << found_on_stderr(relay, text)
           << setup.text();
  }
}

// The counterpart of the case above: the wrapper variable alone, with no manifest in the home,
// must not make a poll defer. No guard is set, as no manifest names a copy to forward to.
CASE_DEFINITION(under_wrapper_env_without_handoff_polls_normally) {
  constexpr std::string_view kId = "under-wrap-no-handoff-test";
  constexpr std::string_view kPulse = "PULSE_TRIGGER";
  constexpr std::string_view kDefer = "HANDOFF_DEFER:";

  const TempDir home = make_sandbox_home(std::nullopt);
  const ToolCommand command =
      poll_once_command(home.path(), kId, "2", PollRole::kPsyche).env("KELO_UNDER_WRAPPER", "1");
  CaseSetup setup;
  setup.add(no_manifest_text(home.path())).run(command);
  const ToolRun run = require_run(command.output(), "failed to run kelo poll");
  const RunStreams text = streams_of(run);

  ASSERT_EQ(exit_of(run), ExitCode{0})
      << "without handoff, poll must exit 0 on PULSE_TRIGGER; stderr='" << shown_stream(text.err)
      << "' stdout='" << shown_stream(text.out) << "'" << run_ends(text) << setup.text();
  if (!contains(text.out, kPulse)) {
    FAIL() << "stdout must contain PULSE_TRIGGER; got: " << shown_stream(text.out)
           << missing_from_stdout(kPulse, text) << setup.text();
  }
  // The tag is searched without an id, so a deferral under any id fails the case.
  if (contains(text.err, kDefer)) {
    FAIL() << "stderr must NOT contain HANDOFF_DEFER when no handoff is pending; got: "
           << shown_stream(text.err) << found_on_stderr(kDefer, text) << setup.text();
  }
}

}  // namespace suite
