/*
 * Walks the declared subcommands depth first to pair each page's file with the words that ask for
 * it, and gets a page's text by parsing those words like any command line.
 */
#include "cli/help_pages.h"

#include <string_view>
#include <variant>

#include "cli/cli.h"
#include "cli/grammar.h"

namespace cli::testing {
namespace {

void add_level(std::span<const SubcommandDecl> level, const std::filesystem::path& folder,
               const std::vector<std::string>& words, std::vector<HelpPage>& pages) {
  for (const SubcommandDecl& decl : level) {
    // A fresh copy per sibling keeps names from piling up: below {kelo, live}, `start` gives
    // {kelo, live, start} and live/start.txt.
    std::vector<std::string> own = words;
    own.emplace_back(decl.name);
    std::vector<std::string> asking = own;
    asking.emplace_back("--help");
    pages.push_back({folder / (std::string(decl.name) + ".txt"), asking});
    add_level(decl.subcommands, folder / std::string(decl.name), own, pages);
  }
}

}  // namespace

std::vector<HelpPage> help_pages() {
  const std::string program(kProgramName);
  std::vector<HelpPage> pages{{program + ".txt", {program, "--help"}}};
  add_level(top_level_commands(), {}, {program}, pages);
  return pages;
}

std::optional<std::string> help_text(const std::vector<std::string>& words) {
  ParseOutcome outcome = parse_command_line(words);
  // The outcome is local, so its text can be moved out.
  if (auto* help = std::get_if<HelpOutcome>(&outcome)) return std::move(help->text);
  return std::nullopt;
}

}  // namespace cli::testing
