// Where `live start` puts a live agent's psyche perch, and the move of a
// flat psyche perch left by an older version into the nested place.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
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

// Being set on the command, this limit takes the place of the suite's ceiling, so an overrun is
// returned as a result and does not throw.
constexpr std::chrono::seconds kStartLimit{30};

// No running process has this id, so the planted perch is not held by
// anyone.
constexpr std::uint64_t kNoSuchPid = 4294967295;

// For phase25nestp this is nested/phase25nestp-psyche inside the agent's own perch.
std::filesystem::path nested_psyche_perch(const std::filesystem::path& home, std::string_view id) {
  return perch_path(home, id) / "nested" / (std::string(id) + "-psyche");
}

// The older layout treats the psyche as a perch with its own id, so phase25nestp-psyche is passed
// to perch_path like any agent's id.
std::filesystem::path flat_psyche_perch(const std::filesystem::path& home, std::string_view id) {
  return perch_path(home, std::string(id) + "-psyche");
}

ToolCommand live_start_command(const std::filesystem::path& home, std::string_view id) {
  ToolCommand command = tool_command(home);
  command.arg("live").arg("start").arg(id).timeout(kStartLimit);
  return command;
}

// What the perch folder holds after the run, for a failure.
std::string perches_after(const std::filesystem::path& home) {
  const std::filesystem::path perches = home / ".zib" / "keloery";
  return "\nunder " + path_text(perches) + " after the run: " + tree_listing(perches);
}

}  // namespace

CASE_DEFINITION(nested_psyche_layout) {
  constexpr std::string_view kId = "phase25nestp";

  const TempDir home = make_sandbox_home(std::nullopt);
  const ToolCommand command = live_start_command(home.path(), kId);
  CaseSetup setup;
  setup.add("a fresh home, no perch planted, ZIB_HOME=" + path_text(home.path() / ".zib"))
      .run(command);
  const ToolRun run = require_run(command.output(), "failed to run live start");
  const RunStreams text = streams_of(run);

  const std::filesystem::path nested_ready = nested_psyche_perch(home.path(), kId) / "ready";
  if (!path_exists(nested_ready)) {
    FAIL() << "expected nested psyche ready file at " << path_text(nested_ready)
           << "; stderr=" << shown_stream(text.err) << perches_after(home.path()) << run_ends(text)
           << setup.text();
  }
  const std::filesystem::path flat_info = flat_psyche_perch(home.path(), kId) / "info.json";
  if (path_exists(flat_info)) {
    FAIL() << "legacy flat psyche path must NOT exist for a fresh start; stderr="
           << shown_stream(text.err) << "\nfound: " << path_text(flat_info)
           << perches_after(home.path()) << setup.text();
  }
  stop_live_agent(home.path(), kId);
}

CASE_DEFINITION(psyche_relocate_on_start) {
  constexpr std::string_view kId = "phase25relo";

  const TempDir home = make_sandbox_home(std::nullopt);
  const std::filesystem::path flat = flat_psyche_perch(home.path(), kId);
  create_dirs_or_fail(flat / "inbox");
  write_file_or_fail(flat / "ready", "");
  write_file_or_fail(flat / "info.json",
                     R"({"kelo_id":")" + std::string(kId) +
                         R"(-psyche","started":"2026-05-21T00:00:00Z","mode":"poll","pid":)" +
                         std::to_string(kNoSuchPid) +
                         R"(,"session_id":"phase25-relo","state":"psyche"})");

  const ToolCommand command = live_start_command(home.path(), kId);
  CaseSetup setup;
  setup
      .add("a flat psyche perch " + path_text(flat) +
           " as an older version left it: inbox/, ready and info.json naming pid " +
           std::to_string(kNoSuchPid) + " (no process has it)")
      .run(command);
  const ToolRun run = require_run(command.output(), "failed to run live start for relocate");
  const RunStreams text = streams_of(run);

  const std::filesystem::path nested_info = nested_psyche_perch(home.path(), kId) / "info.json";
  if (!path_exists(nested_info)) {
    FAIL() << "expected migrated info.json at nested path " << path_text(nested_info)
           << "; stderr=" << shown_stream(text.err) << perches_after(home.path()) << run_ends(text)
           << setup.text();
  }
  if (path_exists(flat)) {
    FAIL() << "legacy flat psyche perch should have been removed after relocate; stderr="
           << shown_stream(text.err) << "\nstill there: " << path_text(flat) << ", holding "
           << tree_listing(flat) << setup.text();
  }
  stop_live_agent(home.path(), kId);
}

}  // namespace suite
