// Where `live start` puts a live agent's psyche perch, and the move of a
// flat psyche perch left by an older version into the nested place.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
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

constexpr std::chrono::seconds kStartLimit{30};

// No running process has this id, so the planted perch is not held by
// anyone.
constexpr std::uint64_t kNoSuchPid = 4294967295;

std::filesystem::path nested_psyche_perch(const std::filesystem::path& home, std::string_view id) {
  return perch_path(home, id) / "nested" / (std::string(id) + "-psyche");
}

std::filesystem::path flat_psyche_perch(const std::filesystem::path& home, std::string_view id) {
  return perch_path(home, std::string(id) + "-psyche");
}

ToolRun live_start(const std::filesystem::path& home, std::string_view id,
                   std::string_view start_error) {
  return require_run(
      tool_command(home).arg("live").arg("start").arg(id).timeout(kStartLimit).output(),
      start_error);
}

}  // namespace

CASE_DEFINITION(nested_psyche_layout) {
  constexpr std::string_view kId = "phase25nestp";

  const TempDir home = make_sandbox_home(std::nullopt);
  const ToolRun run = live_start(home.path(), kId, "failed to run live start");
  const std::string stderr_text = lossy_text(run.stderr_bytes);

  const std::filesystem::path nested_ready = nested_psyche_perch(home.path(), kId) / "ready";
  if (!path_exists(nested_ready)) {
    FAIL() << "expected nested psyche ready file at " << path_text(nested_ready)
           << "; stderr=" << shown_stream(stderr_text);
  }
  if (path_exists(flat_psyche_perch(home.path(), kId) / "info.json")) {
    FAIL() << "legacy flat psyche path must NOT exist for a fresh start; stderr="
           << shown_stream(stderr_text);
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

  const ToolRun run = live_start(home.path(), kId, "failed to run live start for relocate");
  const std::string stderr_text = lossy_text(run.stderr_bytes);

  const std::filesystem::path nested_info = nested_psyche_perch(home.path(), kId) / "info.json";
  if (!path_exists(nested_info)) {
    FAIL() << "expected migrated info.json at nested path " << path_text(nested_info)
           << "; stderr=" << shown_stream(stderr_text);
  }
  if (path_exists(flat)) {
    FAIL() << "legacy flat psyche perch should have been removed after relocate; stderr="
           << shown_stream(stderr_text);
  }
  stop_live_agent(home.path(), kId);
}

}  // namespace suite
