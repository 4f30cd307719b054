// The help pages of the grammar as kept in files under src/cli/help: the
// top level's page, and the page of every subcommand at every level, hidden
// ones included. The files are what users and the agent host read; the test
// compares them byte for byte with what the grammar prints, and
// `cmake --build --preset default --target update_help_pages` writes them
// anew after an intended change, so that the diff is reviewed.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace cli::testing {

struct HelpPage {
  std::filesystem::path file;      // relative: "kelo.txt", "poll.txt", "live/start.txt"
  std::vector<std::string> words;  // the argument vector that asks for the page
};

// Every page in definition order: kelo.txt first, then one per top-level
// subcommand, the pages of a node's subcommands in a folder of its name.
std::vector<HelpPage> help_pages();

// The help text that `words` parse to, or nothing when they parse to
// anything else.
std::optional<std::string> help_text(const std::vector<std::string>& words);

}  // namespace cli::testing
