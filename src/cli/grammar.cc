/*
 * Translates between command records, typed words and positions in the declaration tables. A
 * record's variant index gives its name directly, while a word is searched for from the front of a
 * level, with aliases counted on request. The spellings for options and help values are derived
 * from argument ids.
 */
#include "cli/grammar.h"

#include <algorithm>
#include <iterator>
#include <variant>

#include "cli/cli.h"

namespace cli {

// The variants stand in definition order, so a record's index is its
// declaration's index.
std::string_view subcommand_name(const Commands& command) {
  static_assert(std::variant_size_v<Commands> == std::size(kTopLevelCommandDecls));
  return kTopLevelCommandDecls[command.index()].name;
}

std::string_view subcommand_name(const LiveCommands& command) {
  static_assert(std::variant_size_v<LiveCommands> == std::size(kLiveCommandDecls));
  return kLiveCommandDecls[command.index()].name;
}

int find_subcommand(std::span<const SubcommandDecl> level, std::string_view word, bool with_alias) {
  for (std::size_t i = 0; i < level.size(); ++i) {
    if (level[i].name == word ||
        (with_alias && !level[i].alias.empty() && level[i].alias == word)) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

std::string long_option_name(std::string_view id) {
  std::string name = "--";
  name += id;
  // Starts after the two leading dashes, so only the id is rewritten: "reply_to" gives
  // "--reply-to".
  std::replace(name.begin() + 2, name.end(), '_', '-');
  return name;
}

std::string value_name(std::string_view id) {
  std::string name(id);
  // Converts ASCII letters alone, so the result does not depend on the locale; underscores pass
  // through.
  std::transform(name.begin(), name.end(), name.begin(), [](char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  });
  return name;
}

bool is_known_subcommand(std::string_view name) {
  return find_subcommand(top_level_commands(), name, /*with_alias=*/false) >= 0;
}

}  // namespace cli
