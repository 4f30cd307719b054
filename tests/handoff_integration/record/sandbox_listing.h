// What a sandbox folder holds after a tool run, for the run's record.
#pragma once

#include <cstddef>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "record/placeholders.h"

namespace suite {

// Files up to this size are recorded with their content; larger ones by
// their SHA-256 (of the bytes as they are, placeholders not written in),
// or past kHashedSizeLimit by size and identity (see file_digest.h).
inline constexpr std::uintmax_t kRecordedContentLimit = 4096;
// A folder stops being listed after this many entries, so a tool that
// leaves a million files cannot make a record of gigabytes.
inline constexpr std::size_t kListedEntryLimit = 10000;

// A file the tool is known to copy into its sandboxes: the tool itself. A
// copy of it is recorded as {"same_as":"{tool}"} rather than by digest, so
// two builds of the tool do not differ in every install folder.
struct KnownFile {
  std::filesystem::path path;
  std::string name;
};

// {"root":"<label>","entries":[...]} for the folder `root`: every entry
// below it, depth first in name order, links not followed. An entry is
// {"path":"<relative, with />","kind":"dir|file|symlink|other"} and, by
// kind, "size", "content" (valid UTF-8 up to kRecordedContentLimit, with
// placeholders written in) or "sha256" or "not_read" with "identity" (past
// kHashedSizeLimit) or "same_as" (a copy of `known`, of any size), "target"
// (a link's, placeholders written in), "error" (a folder that cannot be read). The
// root gets "missing":true when it is gone and "listing_stopped_after":N
// when it holds more than `entry_limit` entries.
nlohmann::ordered_json list_sandbox_folder(const std::filesystem::path& root,
                                           std::string_view label,
                                           const PathPlaceholders& placeholders,
                                           const std::optional<KnownFile>& known,
                                           std::size_t entry_limit = kListedEntryLimit);

}  // namespace suite
