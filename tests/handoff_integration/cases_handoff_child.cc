// The tool run as a handoff child (KELO_HANDOFF_CHILD=1): it passes the
// duplicate-listener guard, defers a pending handoff to its parent with the
// sentinel exit code, and leaves waiting inbox messages alone.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "cases.h"
#include "driver.h"
#include "file_steps.h"
#include "fixtures.h"
#include "perch_fixtures.h"
#include "text/text.h"

namespace suite {
namespace {

constexpr int kHandoffDeferExitCode = 42;

}  // namespace

CASE_DEFINITION(handoff_child_env_bypasses_duplicate_guard) {
  constexpr std::string_view kId = "dup-bypass-test";

  // Control: the perch names a live process, so a plain poll must refuse.
  const TempDir control_home = make_sandbox_home(std::nullopt);
  write_listener_perch(control_home.path(), kId);
  const ToolRun control =
      require_run(poll_once_command(control_home.path(), kId, "2", PollRole::kListener).output(),
                  "failed to run control kelo poll");
  const std::string control_stderr = lossy_text(control.stderr_bytes);
  if (!contains(control_stderr, "DUPLICATE:")) {
    FAIL() << "control run must emit DUPLICATE (validates guard works); got: "
           << shown_stream(control_stderr);
  }
  ASSERT_EQ(exit_of(control), ExitCode{1}) << "control run must exit 1 on DUPLICATE";

  // Fix: the same perch, but the run is a handoff child.
  const TempDir fix_home = make_sandbox_home(std::nullopt);
  write_listener_perch(fix_home.path(), kId);
  const ToolRun fix = require_run(poll_once_command(fix_home.path(), kId, "2", PollRole::kListener)
                                      .env("KELO_HANDOFF_CHILD", "1")
                                      .output(),
                                  "failed to run fix kelo poll");
  const std::string fix_stderr = lossy_text(fix.stderr_bytes);
  if (contains(fix_stderr, "DUPLICATE:")) {
    FAIL() << "with KELO_HANDOFF_CHILD=1, DUPLICATE must NOT appear; got: "
           << shown_stream(fix_stderr);
  }
  ASSERT_NE(exit_of(fix), ExitCode{1})
      << "with bypass, exit must not be 1 (DUPLICATE); got code=" << code_text(fix)
      << " stderr=" << shown_stream(fix_stderr);
}

CASE_DEFINITION(handoff_child_defers_via_sentinel_exit_code) {
  constexpr std::string_view kId = "fix-d-defer-test";

  const TempDir install_dir = TempDir::create();
  copy_tool_into(install_dir.path());
  const TempDir home = make_sandbox_home(manifest_for_install_path(install_dir.path()));
  write_listener_perch(home.path(), kId);

  const ToolRun run = require_run(poll_once_command(home.path(), kId, "10", PollRole::kListener)
                                      .env("KELO_HANDOFF_CHILD", "1")
                                      .env("ZIB_TRAMPOLINE_GUARD", "1")
                                      .timeout(std::chrono::seconds(20))
                                      .output(),
                                  "failed to run kelo poll");
  const std::string stderr_text = lossy_text(run.stderr_bytes);
  const std::string stdout_text = lossy_text(run.stdout_bytes);

  ASSERT_EQ(exit_of(run), ExitCode{kHandoffDeferExitCode})
      << "Fix D: handoff-child must exit with HANDOFF_DEFER_EXIT_CODE (42), got code="
      << code_text(run) << " stderr=" << shown_stream(stderr_text)
      << " stdout=" << shown_stream(stdout_text);
  const std::string bubble = "HANDOFF_BUBBLE:" + std::string(kId);
  if (!contains(stderr_text, bubble)) {
    FAIL() << "Fix D: stderr must contain '" << bubble << "'; got: " << shown_stream(stderr_text);
  }
  const std::string relay = "HANDOFF:" + std::string(kId) + " target=";
  if (contains(stderr_text, relay)) {
    FAIL() << "Fix D: stderr MUST NOT contain stdio-relay '" << relay
           << "'; that would indicate the handoff-child wrongly spawned its own relay child. Got: "
           << shown_stream(stderr_text);
  }
}

CASE_DEFINITION(handoff_child_does_not_wipe_inbox) {
  constexpr std::string_view kId = "inbox-preserve-test";

  const TempDir home = make_sandbox_home(std::nullopt);
  const std::filesystem::path perch = write_listener_perch(home.path(), kId);
  write_file_or_fail(perch / "inbox" / "foo.msg", "hello from foo");
  write_file_or_fail(perch / "inbox" / "bar.msg", "hello from bar");

  // No --setup: a handoff child must keep what is already in the inbox.
  const ToolRun run = require_run(poll_once_command(home.path(), kId, "2", PollRole::kListener)
                                      .env("KELO_HANDOFF_CHILD", "1")
                                      .output(),
                                  "failed to run kelo poll");
  ASSERT_NE(exit_of(run), ExitCode{1})
      << "exit code must not be 1 — bypass may have failed; stderr: "
      << shown_stream(lossy_text(run.stderr_bytes));
  if (!path_exists(perch / "inbox" / "foo.msg")) {
    FAIL() << "inbox/foo.msg must survive handoff child spawn (no --setup in argv)";
  }
  if (!path_exists(perch / "inbox" / "bar.msg")) {
    FAIL() << "inbox/bar.msg must survive handoff child spawn (no --setup in argv)";
  }
}

}  // namespace suite
