// The positive side of the handoff: forwarding to another copy of the tool
// that the manifest names, and the guard that stops endless forwarding.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "cases.h"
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
};

}  // namespace

CASE_DEFINITION(chain_root_still_uses_stdio_relay) {}

CASE_DEFINITION(trampoline_forwards_to_new_binary) {
  const TrampolineFixture fixture;
  const ToolRun run = require_run(tool_command(fixture.home.path()).arg("whoami").output(),
                                  "failed to run kelo whoami");
  const std::string stderr_text = lossy_text(run.stderr_bytes);
  const std::string stdout_text = lossy_text(run.stdout_bytes);

  if (!contains(stderr_text, "HANDOFF: trampoline ->")) {
    FAIL() << "expected 'HANDOFF: trampoline ->' marker proving exec happened; got stderr='"
           << shown_stream(stderr_text) << "' stdout='" << shown_stream(stdout_text) << "'";
  }
  const std::filesystem::path b_dir = fixture.binary_b.parent_path();
  const std::filesystem::path b_name = fixture.binary_b.filename();
  if (b_dir.empty() || b_name.empty()) fail_missing_value();
  if (!contains(stderr_text, path_text(b_name)) && !contains(stderr_text, path_text(b_dir))) {
    FAIL() << "HANDOFF marker should reference binary_b's path; got stderr='"
           << shown_stream(stderr_text) << "'";
  }
  if (contains(stderr_text, "trampoline exec failed")) {
    FAIL() << "trampoline should succeed, stderr: " << shown_stream(stderr_text);
  }
  if (contains(stderr_text, "trampoline spawn failed")) {
    FAIL() << "trampoline should succeed, stderr: " << shown_stream(stderr_text);
  }
  if (run.exit_code != 0 && run.exit_code != 1) {
    FAIL() << "exit code " << code_text(run) << " unexpected; stderr: " << shown_stream(stderr_text)
           << "; stdout: " << shown_stream(stdout_text);
  }
}

CASE_DEFINITION(trampoline_guard_breaks_infinite_loop) {
  const TrampolineFixture fixture;
  const ToolRun run = require_run(
      tool_command(fixture.home.path()).env("ZIB_TRAMPOLINE_GUARD", "1").arg("--help").output(),
      "failed to run kelo --help");
  const std::string stderr_text = lossy_text(run.stderr_bytes);
  const std::string stdout_text = lossy_text(run.stdout_bytes);
  // The banner may come on either stream.
  const std::string combined = stdout_text + "\n" + stderr_text;

  ASSERT_EQ(exit_of(run), ExitCode{0});
  if (!contains(combined, "Dovadiz kelo messaging")) {
    FAIL() << "expected help banner, got stdout='" << shown_stream(stdout_text) << "' stderr='"
           << shown_stream(stderr_text) << "'";
  }
  if (contains(stderr_text, "HANDOFF: trampoline ->")) {
    FAIL() << "HANDOFF marker must not appear when guard is set, got stderr: "
           << shown_stream(stderr_text);
  }
  if (contains(stderr_text, "trampoline")) {
    FAIL() << "trampoline should be guarded, got stderr: " << shown_stream(stderr_text);
  }
}

}  // namespace suite
