// The handoff module: the two questions the tool asks before it decides
// whether to forward its invocation to a newer installed copy of itself.
//
// Neither function reports errors. Every doubt ends in `false` or in an absent
// result, because a wrong "yes" would make the tool forward to something it
// cannot vouch for, while a wrong "no" merely runs the older copy.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace handoff {

// True when `a` and `b` name the same file. Paths that are equal component
// by component (see path_equality.h) are the same file without any disk
// access, even when nothing exists there. Otherwise both paths are
// canonicalised (links, "." and ".." resolved by the operating system) and the
// canonical paths compared the same way; a path that does not exist or cannot
// be opened makes the answer false. Thread-safe, keeps no state.
bool is_same_file(const std::filesystem::path& a, const std::filesystem::path& b) noexcept;

// The install path of the "zib@plexar" plugin in a parsed plugin manifest:
// root object -> "plugins" (object) -> "zib@plexar" (non-empty array) -> first
// element only (object) -> "installPath" (string). Any other shape gives
// nullopt. The view points into `manifest`'s own string and lives as long as
// the document does; nothing is copied, trimmed or checked on disk.
std::optional<std::string_view> extract_install_path(const nlohmann::json& manifest) noexcept;

}  // namespace handoff
