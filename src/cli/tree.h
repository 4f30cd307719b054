// Builds the command-line parser's tree from the grammar declarations.
//
// Private to the library: nothing outside src/cli sees a parser type.
// Building the whole tree costs far more than matching an argument vector
// against it, and the tool parses its command line on every start, so a
// tree can be built for just the path an argument vector names.
#pragma once

#include <CLI/CLI.hpp>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/grammar.h"

namespace cli {

struct BuiltCommand {
  const SubcommandDecl* decl = nullptr;  // nullptr for the root
  CLI::App* app = nullptr;
  std::vector<CLI::Option*> options;   // one per decl->args entry, same order
  std::vector<BuiltCommand> children;  // the subcommands that were built
  CLI::App* help = nullptr;            // the built-in `help`, when this level was built whole
};

struct CommandTree {
  std::unique_ptr<CLI::App> app;
  BuiltCommand root;
};

// `path` holds, level by level from the top, the index of the one
// subcommand to build. A level that the path does not reach is built whole,
// so an empty path builds the whole tree. The top level's version flag can
// be left out when no word could name it.
CommandTree build_command_tree(std::span<const int> path, bool with_version_flag = true);

// "kelo live start" for the `start` node under `live`.
std::string command_path(const CLI::App& app);

// The deepest subcommand that the last parse selected (the root when none).
const CLI::App& deepest_selected(const CLI::App& root);

// Help of `app` as the user sees it for `<path> --help`.
std::string help_text(const CLI::App& app);

// A parser message completed with the usage line of `where`.
std::string with_usage(std::string_view message, const CLI::App& where);

}  // namespace cli
