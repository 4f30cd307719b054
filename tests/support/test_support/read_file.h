// A file read whole, for checking what a program or a step wrote.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace test_support {

// The bytes of `path`, however long its path; nothing when it cannot be
// opened.
std::optional<std::string> read_file(const std::filesystem::path& path);

}  // namespace test_support
