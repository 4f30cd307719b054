// The world a scenario case runs the tool in: a sandbox home with the host's
// files, the plugin manifest, and copies of the tool.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "case_end/temp_dir.h"

namespace suite {

// A fresh home holding .claude/plugins (with installed_plugins.json only
// when `manifest` is given, byte for byte), .claude/settings.json and
// .claude/LIVE_AGENT_IDS.json, and the per-user folders the runs point
// into it (user_folders.h). A failing step ends the case; the partly
// built home is removed as the failure propagates.
TempDir make_sandbox_home(std::optional<std::string_view> manifest);

// The text of .claude/settings.json naming `tool`: KELO is its path and LIVE
// its path followed by " live", both with every backslash turned into a
// forward slash.
std::string settings_text(const std::filesystem::path& tool);

// The manifest whose "zib@plexar" record names `dir`. Backslashes in the
// path are doubled; nothing else is escaped (the paths used hold no quote or
// control character).
std::string manifest_for_install_path(const std::filesystem::path& dir);

// Copies the tool into the existing directory `dir` under its own file name,
// replacing a file already there, keeping it runnable. Fails the case with
// "failed to copy test binary: <error>". Returns the copy's path.
std::filesystem::path copy_tool_into(const std::filesystem::path& dir);

// .claude/plugins/installed_plugins.json under `home`.
std::filesystem::path manifest_path(const std::filesystem::path& home);

// What the fixtures above planted, in the words a failure uses to say what
// the case set up (diagnosis.h):
//   "no plugin manifest (<manifest> absent)"
std::string no_manifest_text(const std::filesystem::path& home);
//   "plugin manifest <manifest> holding '<text>'"
std::string manifest_holding_text(const std::filesystem::path& home, std::string_view text);
//   "plugin manifest <manifest> naming install folder <dir> for zib@plexar"
std::string manifest_naming_text(const std::filesystem::path& home,
                                 const std::filesystem::path& dir);
//   a pending handoff: the manifest naming the folder of `copy`, a copy of
//   the tool made by copy_tool_into, "which holds a copy of the tool, <copy>"
std::string pending_handoff_text(const std::filesystem::path& home,
                                 const std::filesystem::path& copy);

}  // namespace suite
