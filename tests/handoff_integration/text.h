// Text operations on captured bytes and on paths shown in messages.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace suite {

// Decodes UTF-8; every invalid sequence (its longest prefix that could have
// started a valid character, or a single bad byte) becomes one U+FFFD.
// Never fails.
std::string lossy_text(std::string_view bytes);

// Plain, case-sensitive substring test: no patterns, no normalisation.
bool contains(std::string_view text, std::string_view needle);

// The path as the environment of a child carries it: the native bytes on
// POSIX, UTF-8 on Windows (where the process layer converts back to UTF-16).
std::string path_env_value(const std::filesystem::path& path);

// The path's text for messages and for files the suite writes, decoded like
// lossy_text.
std::string path_text(const std::filesystem::path& path);

}  // namespace suite
