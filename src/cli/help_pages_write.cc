// Writes the grammar's help pages into the folder named by its argument,
// replacing the pages there: run through the update_help_pages target after
// an intended change of a help text, then review the diff.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

#include "cli/help_pages.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder of the help pages>\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  // Pages of subcommands that no longer exist go too; git shows them as
  // deleted.
  std::error_code error;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
    if (entry.is_regular_file() && entry.path().extension() == ".txt") {
      std::filesystem::remove(entry.path(), error);
    }
  }
  for (const cli::testing::HelpPage& page : cli::testing::help_pages()) {
    const std::optional<std::string> text = cli::testing::help_text(page.words);
    if (!text) {
      std::fprintf(stderr, "%s: no help for this page\n", page.file.string().c_str());
      return 1;
    }
    const std::filesystem::path path = folder / page.file;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << *text;
    if (!out.flush()) {
      std::fprintf(stderr, "%s: cannot write\n", path.string().c_str());
      return 1;
    }
  }
  return 0;
}
