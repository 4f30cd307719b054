// Paths to and from UTF-8 text. Every path the tool builds from outside text
// (the environment, the plugin manifest) and every path it prints goes
// through these, never through path::string(), which on Windows converts
// through the ANSI code page and loses or refuses what is outside it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kelo {

inline std::filesystem::path path_from_utf8(std::string_view utf8) {
  return std::filesystem::path(
      std::u8string_view(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

inline std::string utf8_text(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

}  // namespace kelo
