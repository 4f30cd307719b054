// Paths to and from UTF-8 text, for the suite and the tool alike. Every path
// made from outside text (the environment, a manifest, a record) and every
// path written into a message or a file goes through these, never through
// path::string(), which on Windows converts through the ANSI code page and
// loses or refuses what lies outside it (libstdc++ under mingw would even
// take a narrow "José" byte by byte).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// `utf8` as a path: the bytes as they are on POSIX, decoded as UTF-8 on
// Windows.
inline std::filesystem::path path_from_utf8(std::string_view utf8) {
  return std::filesystem::path(
      std::u8string_view(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

// The path as UTF-8: the native bytes on POSIX, converted from UTF-16 on
// Windows (which throws only for an unpaired surrogate).
inline std::string utf8_text(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

}  // namespace platform
