// File-system steps that a case needs to succeed: on error they end the case
// with the generic step-failure text, ": " and the error.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace suite {

// Creates `dir` with every missing parent.
void create_dirs_or_fail(const std::filesystem::path& dir);

// Creates or truncates `file` and writes exactly `bytes`, nothing added.
void write_file_or_fail(const std::filesystem::path& file, std::string_view bytes);

// Whether the path's metadata can be read, following links; any error counts
// as missing.
bool path_exists(const std::filesystem::path& path);

}  // namespace suite
