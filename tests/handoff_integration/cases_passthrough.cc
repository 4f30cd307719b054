// Situations in which the tool must not hand off and must run `list` itself,
// silently as far as the handoff goes.
#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "cases.h"
#include "diagnosis.h"
#include "driver.h"
#include "file_steps.h"
#include "fixtures.h"
#include "kelo_bin.h"
#include "text/failure.h"
#include "text/text.h"

namespace suite {
namespace {

struct StderrCheck {
  std::string_view text;
  bool must_appear;         // false: must be absent
  std::string_view prefix;  // the failure message; stderr follows it
};

// Runs `kelo list` in `home`, requires exit code 0 and then applies the
// checks to stderr in order. Called last by every case of this file, so a
// failed assertion here ends the case. `manifest` says what the case put in
// the home's manifest, for the failures.
void run_list(const std::filesystem::path& home, const std::string& manifest,
              std::initializer_list<StderrCheck> checks) {
  const ToolCommand command = tool_command(home).arg("list");
  CaseSetup setup;
  setup.add(manifest).run(command);
  const ToolRun run = require_run(command.output(), "failed to run kelo list");
  const RunStreams text = streams_of(run);
  ASSERT_EQ(exit_of(run), ExitCode{0}) << after_assertion(run_ends(text) + setup.text());
  for (const StderrCheck& check : checks) {
    if (contains(text.err, check.text) != check.must_appear) {
      FAIL() << check.prefix << shown_stream(text.err)
             << (check.must_appear ? missing_from_stderr(check.text, text)
                                   : found_on_stderr(check.text, text))
             << setup.text();
    }
  }
}

constexpr bool kPresent = true;
constexpr bool kAbsent = false;

}  // namespace

CASE_DEFINITION(handoff_none_when_manifest_missing_passes_through) {
  const TempDir home = make_sandbox_home(std::nullopt);
  run_list(home.path(), no_manifest_text(home.path()),
           {{"trampoline", kAbsent, "no trampoline output expected with missing manifest, got: "},
            {"HANDOFF:", kAbsent, "no HANDOFF marker expected with missing manifest, got: "},
            {"No online listeners. Pass --all to include offline.", kPresent,
             "expected LIST-05 hint in stderr, got: "}});
}

CASE_DEFINITION(handoff_none_when_manifest_malformed_passes_through) {
  constexpr std::string_view kManifest = "NOT JSON";
  const TempDir home = make_sandbox_home(kManifest);
  run_list(home.path(), manifest_holding_text(home.path(), kManifest),
           {{"trampoline", kAbsent, "malformed manifest must not produce trampoline output, got: "},
            {"HANDOFF:", kAbsent, "no HANDOFF marker expected with malformed manifest, got: "}});
}

CASE_DEFINITION(handoff_none_when_zib_plexar_missing) {
  constexpr std::string_view kManifest =
      R"({"version":2,"plugins":{"other@mp":[{"installPath":"/x"}]}})";
  const TempDir home = make_sandbox_home(kManifest);
  run_list(home.path(), manifest_holding_text(home.path(), kManifest),
           {{"HANDOFF:", kAbsent, "no HANDOFF marker expected with missing zib@plexar, got: "}});
}

CASE_DEFINITION(handoff_none_when_installpath_has_no_binary) {
  const TempDir home = make_sandbox_home(std::nullopt);
  const std::filesystem::path install_dir = home.path() / "empty_install_dir";
  create_dirs_or_fail(install_dir);
  write_file_or_fail(manifest_path(home.path()), manifest_for_install_path(install_dir));
  run_list(home.path(), manifest_naming_text(home.path(), install_dir) + ", a folder left empty",
           {{"HANDOFF:", kAbsent,
             "no HANDOFF marker expected when installPath has no kelo.exe, got: "}});
}

CASE_DEFINITION(handoff_none_when_installpath_points_to_same_binary) {
  const TempDir home = make_sandbox_home(std::nullopt);
  const std::filesystem::path install_dir = kelo_bin().parent_path();
  const std::filesystem::path tool_name = kelo_bin().filename();
  if (install_dir.empty() || tool_name.empty()) fail_missing_value();
  // The manifest names the very directory the running tool lives in; it is
  // only read, never written.
  if (!path_exists(install_dir / tool_name)) {
    FAIL() << "expected kelo.exe in install_dir for this test";
  }
  write_file_or_fail(manifest_path(home.path()), manifest_for_install_path(install_dir));
  run_list(home.path(),
           manifest_naming_text(home.path(), install_dir) + ", the folder of the running tool " +
               path_text(kelo_bin()),
           {{"HANDOFF: trampoline ->", kAbsent,
             "HANDOFF marker must not appear when target == current_exe, got: "}});
}

}  // namespace suite
