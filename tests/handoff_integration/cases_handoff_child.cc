// The tool run as a handoff child (KELO_HANDOFF_CHILD=1): it passes the
// duplicate-listener guard, defers a pending handoff to its parent with the
// sentinel exit code, and leaves waiting inbox messages alone.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "cases.h"
#include "diagnosis.h"
#include "driver.h"
#include "file_steps.h"
#include "fixtures.h"
#include "perch_fixtures.h"
#include "text/text.h"

namespace suite {
namespace {

// Differs from 1, the code of a duplicate refusal, so a deferral cannot be mistaken for one.
constexpr int kHandoffDeferExitCode = 42;

}  // namespace

CASE_DEFINITION(handoff_child_env_bypasses_duplicate_guard) {
  constexpr std::string_view kId = "dup-bypass-test";
  constexpr std::string_view kDuplicate = "DUPLICATE:";

  // Control: the perch names a live process, so a plain poll must refuse.
  const TempDir control_home = make_sandbox_home(std::nullopt);
  write_listener_perch(control_home.path(), kId);
  const ToolCommand control_command =
      poll_once_command(control_home.path(), kId, "2", PollRole::kListener);
  CaseSetup control_setup;
  control_setup.add(listener_perch_text(control_home.path(), kId)).run(control_command);
  const ToolRun control = require_run(control_command.output(), "failed to run control kelo poll");
  const RunStreams control_text = streams_of(control);
  if (!contains(control_text.err, kDuplicate)) {
    FAIL() << "control run must emit DUPLICATE (validates guard works); got: "
           << shown_stream(control_text.err) << missing_from_stderr(kDuplicate, control_text)
           << control_setup.text();
  }
  ASSERT_EQ(exit_of(control), ExitCode{1})
      << "control run must exit 1 on DUPLICATE" << run_ends(control_text) << control_setup.text();

  // Fix: the same perch, but the run is a handoff child.
  const TempDir fix_home = make_sandbox_home(std::nullopt);
  write_listener_perch(fix_home.path(), kId);
  const ToolCommand fix_command = poll_once_command(fix_home.path(), kId, "2", PollRole::kListener)
                                      .env("KELO_HANDOFF_CHILD", "1");
  CaseSetup fix_setup;
  fix_setup.add(listener_perch_text(fix_home.path(), kId)).run(fix_command);
  const ToolRun fix = require_run(fix_command.output(), "failed to run fix kelo poll");
  const RunStreams fix_text = streams_of(fix);
  if (contains(fix_text.err, kDuplicate)) {
    FAIL() << "with KELO_HANDOFF_CHILD=1, DUPLICATE must NOT appear; got: "
           << shown_stream(fix_text.err) << found_on_stderr(kDuplicate, fix_text)
           << fix_setup.text();
  }
  ASSERT_NE(exit_of(fix), ExitCode{1})
      << "with bypass, exit must not be 1 (DUPLICATE); got code=" << code_text(fix)
      << " stderr=" << shown_stream(fix_text.err) << run_ends(fix_text) << fix_setup.text();
}

CASE_DEFINITION(handoff_child_defers_via_sentinel_exit_code) {
  constexpr std::string_view kId = "fix-d-defer-test";

  const TempDir install_dir = TempDir::create();
  const std::filesystem::path copy = copy_tool_into(install_dir.path());
  const TempDir home = make_sandbox_home(manifest_for_install_path(install_dir.path()));
  write_listener_perch(home.path(), kId);

  const ToolCommand command = poll_once_command(home.path(), kId, "10", PollRole::kListener)
                                  .env("KELO_HANDOFF_CHILD", "1")
                                  .env("ZIB_TRAMPOLINE_GUARD", "1")
                                  .timeout(std::chrono::seconds(20));
  CaseSetup setup;
  setup.add(pending_handoff_text(home.path(), copy))
      .add(listener_perch_text(home.path(), kId))
      .run(command);
  const ToolRun run = require_run(command.output(), "failed to run kelo poll");
  const RunStreams text = streams_of(run);

  ASSERT_EQ(exit_of(run), ExitCode{kHandoffDeferExitCode})
      << "Fix D: handoff-child must exit with HANDOFF_DEFER_EXIT_CODE (42), got code="
      << code_text(run) << " stderr=" << shown_stream(text.err)
      << " stdout=" << shown_stream(text.out) << run_ends(text) << setup.text();
  const std::string bubble = "HANDOFF_BUBBLE:" + std::string(kId);
  if (!contains(text.err, bubble)) {
    FAIL() << "Fix D: stderr must contain '" << bubble << "'; got: " << shown_stream(text.err)
           << missing_from_stderr(bubble, text) << setup.text();
  }
  const std::string relay = "HANDOFF:" + std::string(kId) + " target=";
  if (contains(text.err, relay)) {
    FAIL() << "Fix D: stderr MUST NOT contain stdio-relay '" << relay
           << "'; that would indicate the handoff-child wrongly spawned its own relay child. Got: "
           << shown_stream(text.err) << found_on_stderr(relay, text)
           << "\nthe tool printed the relay marker; whether it also started a relay child is "
              "not seen from outside"
           << setup.text();
  }
}

CASE_DEFINITION(handoff_child_does_not_wipe_inbox) {
  constexpr std::string_view kId = "inbox-preserve-test";

  const TempDir home = make_sandbox_home(std::nullopt);
  const std::filesystem::path perch = write_listener_perch(home.path(), kId);
  const std::filesystem::path inbox = perch / "inbox";
  write_file_or_fail(inbox / "foo.msg", "hello from foo");
  write_file_or_fail(inbox / "bar.msg", "hello from bar");

  // No --setup: a handoff child must keep what is already in the inbox.
  const ToolCommand command =
      poll_once_command(home.path(), kId, "2", PollRole::kListener).env("KELO_HANDOFF_CHILD", "1");
  CaseSetup setup;
  setup.add(listener_perch_text(home.path(), kId))
      .add("two messages in its inbox " + path_text(inbox) + ": foo.msg and bar.msg")
      .run(command);
  const ToolRun run = require_run(command.output(), "failed to run kelo poll");
  const RunStreams text = streams_of(run);
  ASSERT_NE(exit_of(run), ExitCode{1})
      << "exit code must not be 1 — bypass may have failed; stderr: " << shown_stream(text.err)
      << run_ends(text) << setup.text();
  for (const std::string_view message : {"foo.msg", "bar.msg"}) {
    if (!path_exists(inbox / path_from_utf8(message))) {
      FAIL() << "inbox/" << message << " must survive handoff child spawn (no --setup in argv)"
             << "\nthe inbox after the run holds: " << tree_listing(inbox) << run_ends(text)
             << setup.text();
    }
  }
}

}  // namespace suite
