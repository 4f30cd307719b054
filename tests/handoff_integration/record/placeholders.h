// Machine-specific paths written as names, so that records made on two
// machines, in two build folders or in two runs compare: the sandbox home
// becomes {home}, the tool's path {tool}, and so on.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace suite {

class PathPlaceholders {
 public:
  // Writes `name` wherever `path` occurs, in every spelling a tool or a file
  // may use: as given, with forward slashes, with backslashes, with doubled
  // backslashes (inside JSON text), and the same for its resolved form when
  // links make that differ. Paths shorter than two characters, a bare root
  // among them, are ignored: they would match nearly everywhere.
  void add(const std::filesystem::path& path, std::string_view name);

  // `text` with every occurrence replaced. A longer path wins over a shorter
  // one it starts with ({tool} over {tool-dir} over {tmp}), and a match must
  // stand on its own: the characters either side may not continue a file
  // name, so /tmp is not found in /var/tmp or /tmpfiles.
  std::string apply(std::string_view text) const;

 private:
  struct Spelling {
    std::string text;
    std::string name;
  };
  void add_spelling(std::string text, std::string_view name);

  std::vector<Spelling> spellings_;  // longest first
  std::string first_bytes_;          // the first byte of every spelling
};

}  // namespace suite
