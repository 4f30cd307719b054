// Pieces of is_same_file that the platform files and the unit tests share.
#pragma once

#include <filesystem>
#include <optional>

namespace handoff::internal {

// The absolute, final path of an existing file or directory, with links, "."
// and ".." resolved by the operating system; nullopt when the path does not
// exist or cannot be opened. One implementation per platform.
std::optional<std::filesystem::path> canonicalize(const std::filesystem::path& path) noexcept;

using Canonicalizer =
    std::optional<std::filesystem::path> (*)(const std::filesystem::path&) noexcept;

// The algorithm of is_same_file with the canonicalisation supplied, so tests
// can observe that both paths are always canonicalised.
bool same_file_with(const std::filesystem::path& a, const std::filesystem::path& b,
                    Canonicalizer canonical) noexcept;

}  // namespace handoff::internal
