// The kelo command grammar as data.
//
// Every subcommand and every argument is declared exactly once, here, in
// definition order. The command-line parser's tree, the help listing, the
// record filling and the rendering all read these declarations; nothing else
// spells out a subcommand name or an argument id.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace cli {

inline constexpr std::string_view kProgramName = "kelo";
inline constexpr std::string_view kProgramAbout = "Dovadiz kelo messaging for Claude Code";

// The type of the record field an argument fills.
enum class ArgType : std::uint8_t {
  kText,          // always present: given, or filled from the default
  kOptionalText,  // a value or nothing
  kFlag,          // true exactly when given; takes no value
  kU64,           // decimal 0..2^64-1, optional leading '+'
  kOptionalU64,
  kU32,           // decimal 0..2^32-1, optional leading '+'
  kOptionalPath,  // raw bytes, no UTF-8 requirement
  kTextList,      // zero or more values in command-line order
};

enum class ArgForm : std::uint8_t { kPositional, kOption };

// One argument. The long option is the id with '_' turned into '-', after
// "--"; the value name shown in help is the id in upper case. Both follow
// from the id, so neither is stored.
struct ArgDecl {
  std::string_view id;
  ArgForm form = ArgForm::kPositional;
  char short_form = '\0';  // '\0': none
  ArgType type = ArgType::kText;
  bool required = false;
  const char* default_value = nullptr;   // nullptr: no default
  std::string_view conflicts_with = {};  // id of an argument that may not be given together
  // A text list that, once its first value is taken, takes every later word
  // of the command line, including words that look like options.
  bool trailing = false;
  std::string_view help = {};
};

struct SubcommandDecl {
  std::string_view name;
  std::string_view variant;  // the record variant's name, used in renderings
  std::string_view about;
  bool listed = true;           // false: parses, but help never shows it
  std::string_view alias = {};  // a hidden alias, or empty
  std::span<const ArgDecl> args = {};
  // Non-empty for a node whose record holds the next level in a field
  // `command`; such a node requires one of these subcommands.
  std::span<const SubcommandDecl> subcommands = {};
};

// Definition order is the order of the record variants and of help listings.
extern const SubcommandDecl kTopLevelCommandDecls[31];
extern const SubcommandDecl kLiveCommandDecls[15];

inline std::span<const SubcommandDecl> top_level_commands() { return kTopLevelCommandDecls; }
inline std::span<const SubcommandDecl> live_commands() { return kLiveCommandDecls; }

// Index of the subcommand whose name (or, with `with_alias`, alias) equals
// `word` exactly, or -1.
int find_subcommand(std::span<const SubcommandDecl> level, std::string_view word, bool with_alias);

std::string long_option_name(std::string_view id);  // "session_id" -> "--session-id"
std::string value_name(std::string_view id);        // "session_id" -> "SESSION_ID"

}  // namespace cli
