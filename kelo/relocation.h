// Moving a perch left by an older version into its current place.
#pragma once

#include <cstddef>
#include <filesystem>

namespace kelo {

struct RelocationResult {
  std::size_t moved = 0;    // files now at the same relative path in the new place
  std::size_t renamed = 0;  // inbox messages kept under a fresh name (their name was taken)
  std::size_t dropped = 0;  // entries whose name the new place already used; its copy won
};

// Merges the perch at `from` into `to` (created if missing) and removes
// `from`. A file already in `to` is never replaced: its copy in `from` is
// dropped, except for inbox messages, which are moved under a fresh name so
// that no message is lost. A directory whose name `to` already uses for a
// file is dropped whole. `from` must be a real directory, not a link.
// Throws std::filesystem::filesystem_error when a file cannot be moved, in
// which case `from` is left in place with whatever was not moved yet.
RelocationResult relocate_perch(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace kelo
