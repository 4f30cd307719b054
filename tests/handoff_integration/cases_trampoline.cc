// The positive side of the handoff: forwarding to another copy of the tool
// that the manifest names, and the guard that stops endless forwarding.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "cases.h"
#include "diagnosis.h"
#include "driver.h"
#include "file_steps.h"
#include "fixtures.h"
#include "text/failure.h"
#include "text/text.h"

namespace suite {
namespace {

// A home whose manifest names an install directory holding a second copy of
// the tool (binary_b). Members are destroyed in reverse order, so the
// install directory goes first, then the home.
struct TrampolineFixture {
  TempDir home = make_sandbox_home(std::nullopt);
  TempDir install_dir = TempDir::create();
  std::filesystem::path binary_b = copy_tool_into(install_dir.path());

  TrampolineFixture() {
    write_file_or_fail(manifest_path(home.path()), manifest_for_install_path(install_dir.path()));
  }

  // What the failures say the case set up, with the run itself.
  CaseSetup setup(const ToolCommand& command) const {
    CaseSetup setup;
    setup.add(pending_handoff_text(home.path(), binary_b)).run(command);
    return setup;
  }
};

constexpr std::string_view kForwardMarker = "HANDOFF: trampoline ->";

}  // namespace

CASE_DEFINITION(chain_root_still_uses_stdio_relay) {}

CASE_DEFINITION(trampoline_forwards_to_new_binary) {
  const TrampolineFixture fixture;
  const ToolCommand command = tool_command(fixture.home.path()).arg("whoami");
  const std::string setup = fixture.setup(command).text();
  const ToolRun run = require_run(command.output(), "failed to run kelo whoami");
  const RunStreams text = streams_of(run);

  if (!contains(text.err, kForwardMarker)) {
    FAIL() << "expected 'HANDOFF: trampoline ->' marker proving exec happened; got stderr='"
           << shown_stream(text.err) << "' stdout='" << shown_stream(text.out) << "'"
           << missing_from_stderr(kForwardMarker, text) << setup;
  }
  const std::filesystem::path b_dir = fixture.binary_b.parent_path();
  const std::filesystem::path b_name = fixture.binary_b.filename();
  if (b_dir.empty() || b_name.empty()) fail_missing_value();
  if (!contains(text.err, path_text(b_name)) && !contains(text.err, path_text(b_dir))) {
    FAIL() << "HANDOFF marker should reference binary_b's path; got stderr='"
           << shown_stream(text.err) << "'"
           << "\nlooked for: the copy's file name " << quoted(path_text(b_name))
           << " or its folder " << quoted(path_text(b_dir)) << " on standard error, neither there"
           << found_on_stderr(kForwardMarker, text) << setup;
  }
  for (const std::string_view failed : {"trampoline exec failed", "trampoline spawn failed"}) {
    if (contains(text.err, failed)) {
      FAIL() << "trampoline should succeed, stderr: " << shown_stream(text.err)
             << found_on_stderr(failed, text) << setup;
    }
  }
  if (run.exit_code != 0 && run.exit_code != 1) {
    FAIL() << "exit code " << code_text(run) << " unexpected; stderr: " << shown_stream(text.err)
           << "; stdout: " << shown_stream(text.out) << "\nexpected: exit code 0 or 1"
           << run_ends(text) << setup;
  }
}

CASE_DEFINITION(trampoline_guard_breaks_infinite_loop) {
  constexpr std::string_view kBanner = "Dovadiz kelo messaging";
  const TrampolineFixture fixture;
  const ToolCommand command =
      tool_command(fixture.home.path()).env("ZIB_TRAMPOLINE_GUARD", "1").arg("--help");
  const std::string setup = fixture.setup(command).text();
  const ToolRun run = require_run(command.output(), "failed to run kelo --help");
  const RunStreams text = streams_of(run);
  // The banner may come on either stream.
  const std::string combined = text.out + "\n" + text.err;

  ASSERT_EQ(exit_of(run), ExitCode{0}) << after_assertion(run_ends(text) + setup);
  if (!contains(combined, kBanner)) {
    FAIL() << "expected help banner, got stdout='" << shown_stream(text.out) << "' stderr='"
           << shown_stream(text.err) << "'"
           << "\nlooked for: " << quoted(kBanner) << " on standard output or standard error"
           << closest_of(kBanner, text.out_stream(), text.err_stream()) << setup;
  }
  if (contains(text.err, kForwardMarker)) {
    FAIL() << "HANDOFF marker must not appear when guard is set, got stderr: "
           << shown_stream(text.err) << found_on_stderr(kForwardMarker, text) << setup;
  }
  if (contains(text.err, "trampoline")) {
    // The marker check above passed: the guard held, and only the word is
    // out of place.
    FAIL() << "trampoline should be guarded, got stderr: " << shown_stream(text.err)
           << found_on_stderr("trampoline", text)
           << "\nthe run did not forward (no 'HANDOFF: trampoline ->' on standard error); the "
              "word 'trampoline' must not appear on it at all under the guard"
           << setup;
  }
}

}  // namespace suite
