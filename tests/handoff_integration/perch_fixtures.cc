#include "perch_fixtures.h"

#include <charconv>
#include <chrono>
#include <string>

#include "driver.h"
#include "file_steps.h"
#include "process/subprocess.h"
#include "text/text.h"

namespace suite {

std::filesystem::path perch_path(const std::filesystem::path& home, std::string_view id) {
  return home / ".zib" / "keloery" / path_from_utf8(id);
}

std::filesystem::path write_listener_perch(const std::filesystem::path& home, std::string_view id) {
  const std::filesystem::path perch = perch_path(home, id);
  // Creates the perch directory along with inbox, so it has to come before the two files written
  // into it.
  create_dirs_or_fail(perch / "inbox");
  write_file_or_fail(perch / "ready", "");
  const std::string record = R"({"kelo_id":")" + std::string(id) +
                             R"(","started":"2026-04-19T00:00:00Z","mode":"listen","pid":)" +
                             std::to_string(current_process_id()) +
                             R"(,"session_id":"test","state":"listener"})";
  write_file_or_fail(perch / "info.json", record);
  return perch;
}

std::string listener_perch_text(const std::filesystem::path& home, std::string_view id) {
  return "a listener perch for '" + std::string(id) + "' at " + path_text(perch_path(home, id)) +
         ", its info.json naming pid " + std::to_string(current_process_id()) +
         " (this suite's own process, alive while the case runs), under ZIB_HOME=" +
         path_text(home / ".zib");
}

ToolCommand poll_once_command(const std::filesystem::path& home, std::string_view id,
                              std::string_view pulse_seconds, PollRole role) {
  ToolCommand command = tool_command(home);
  command.arg("poll").arg(id).arg("listen").arg("--once");
  if (role == PollRole::kPsyche) command.arg("--psyche");
  command.arg("--pulse-interval").arg(pulse_seconds);
  // A poll once ends at its first pulse at the latest.
  double seconds = 0;
  const auto [end, error] =
      std::from_chars(pulse_seconds.data(), pulse_seconds.data() + pulse_seconds.size(), seconds);
  if (error == std::errc() && end == pulse_seconds.data() + pulse_seconds.size()) {
    command.expect_duration(std::chrono::milliseconds(static_cast<long long>(seconds * 1000)));
  }
  return command;
}

ToolCommand live_stop_command(const std::filesystem::path& home, std::string_view id) {
  ToolCommand command = tool_command(home);
  command.arg("live").arg("stop").arg(id).timeout(std::chrono::seconds(10));
  return command;
}

void stop_live_agent(const std::filesystem::path& home, std::string_view id) {
  // Whatever happens here, the case has already passed its checks.
  (void)live_stop_command(home, id).output();
}

}  // namespace suite
