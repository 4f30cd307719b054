// Moving a perch left by an older version into its current place.
#pragma once

#include <cstddef>
#include <filesystem>

namespace kelo {

struct RelocationResult {
  std::size_t moved = 0;    // files moved, whether under their own name or a fresh one
  std::size_t renamed = 0;  // entries kept under a fresh name because theirs was taken
};

// Merges the perch at `from` into `to` (created if missing) and removes
// `from`. Nothing is lost and nothing in `to` is replaced: an entry whose
// name `to` already uses (a file, or a directory where `to` has a file or a
// link of that name) is kept beside it under a fresh name,
// `<stem>.relocated-<n><extension>`; directories present in both are merged.
// A link in `to` is never followed. `from` must be a real directory, not a
// link. Throws std::filesystem::filesystem_error when an entry cannot be
// moved, in which case `from` is left in place with whatever was not moved
// yet.
RelocationResult relocate_perch(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace kelo
