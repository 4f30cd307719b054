// Whether this invocation should be handed to a newer installed copy of the
// tool. Runs before the command line is parsed, so that an older copy can
// forward commands it does not know itself.
#pragma once

#include <filesystem>
#include <optional>

namespace kelo {

// The path of the plugin manifest under a home directory.
std::filesystem::path manifest_path(const std::filesystem::path& home);

// The installed copy a handoff would forward to: the manifest's "zib@plexar"
// installPath joined with the running executable's file name, provided that
// file exists and is not the running executable itself. A missing, unreadable
// or malformed manifest, an absent or relative install path, or an unknown
// running executable all mean no handoff, silently.
std::optional<std::filesystem::path> pending_handoff_target(
    const std::optional<std::filesystem::path>& home,
    const std::optional<std::filesystem::path>& running_executable);

enum class HandoffAction {
  kRunHere,  // no handoff pending, or the guard forbids forwarding
  kForward,  // a handoff is pending and the guard is unset
};

struct HandoffDecision {
  std::optional<std::filesystem::path> target;  // set when a handoff is pending
  HandoffAction action = HandoffAction::kRunHere;
};

HandoffDecision decide_handoff(const std::optional<std::filesystem::path>& home,
                               const std::optional<std::filesystem::path>& running_executable,
                               bool trampoline_guard);

}  // namespace kelo
