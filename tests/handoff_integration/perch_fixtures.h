// Perch fixtures of the listener and live-agent cases.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "driver.h"

namespace suite {

// .zib/keloery/<id> under `home`.
std::filesystem::path perch_path(const std::filesystem::path& home, std::string_view id);

// Builds a listener perch for `id` (inbox/, empty ready, info.json) whose
// record names the running suite's own process, so the perch looks held by a
// live listener for as long as the case runs. `id` goes into the record
// unescaped; the ids used are lower-case letters, digits and hyphens.
// Returns the perch's path; a file-system error ends the case.
std::filesystem::path write_listener_perch(const std::filesystem::path& home, std::string_view id);

// What write_listener_perch planted, for a failure's account of the setup:
// the perch, the pid its record names and the ZIB_HOME it lies under.
std::string listener_perch_text(const std::filesystem::path& home, std::string_view id);

// Whether a poll is a plain listener's or the wrapped one of a psyche.
enum class PollRole { kListener, kPsyche };

// `poll <id> listen --once [--psyche] --pulse-interval <seconds>` in `home`
// (tool_command's environment): one listening pass, `--psyche` for kPsyche.
ToolCommand poll_once_command(const std::filesystem::path& home, std::string_view id,
                              std::string_view pulse_seconds, PollRole role);

// `live stop <id>` in `home` (tool_command's environment) with a 10 second
// limit.
ToolCommand live_stop_command(const std::filesystem::path& home, std::string_view id);

// Runs live_stop_command and ignores the outcome, start errors included: it
// only tidies up after a passing case.
void stop_live_agent(const std::filesystem::path& home, std::string_view id);

}  // namespace suite
