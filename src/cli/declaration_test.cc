// The grammar declarations against the records they fill, and against the
// rules the parser tree relies on.
#include <gtest/gtest.h>

#include <cstddef>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "cli/grammar.h"
#include "cli/record_fields.h"
#include "cli/values.h"

namespace cli {
namespace {

// Both sides of the record comparison are reduced to these words, so equal strings stand for equal
// types. A value outside the enumerators falls through to "?", which field_word cannot return, so
// such a declaration fails the comparison.
std::string type_word(ArgType type) {
  switch (type) {
    case ArgType::kText:
      return "text";
    case ArgType::kOptionalText:
      return "optional text";
    case ArgType::kFlag:
      return "flag";
    case ArgType::kU64:
      return "unsigned 64-bit";
    case ArgType::kOptionalU64:
      return "optional unsigned 64-bit";
    case ArgType::kU32:
      return "unsigned 32-bit";
    case ArgType::kOptionalPath:
      return "optional path";
    case ArgType::kTextList:
      return "text list";
  }
  return "?";
}

// Used on both sides for the field `command`, which has no ArgType of its own, so that the two
// spellings cannot differ.
constexpr const char* kLevelBelow = "the level below";

// Gives the word of the ArgType that fills a member of type M. The matches are exact: a
// std::uint32_t field declared as kU64 compares "unsigned 32-bit" with "unsigned 64-bit" and
// fails. A member type without a branch gets a text that type_word does not produce, so it fails
// too.
template <class M>
std::string field_word() {
  if constexpr (std::is_same_v<M, std::string>) return type_word(ArgType::kText);
  if constexpr (std::is_same_v<M, std::optional<std::string>>) {
    return type_word(ArgType::kOptionalText);
  }
  if constexpr (std::is_same_v<M, bool>) return type_word(ArgType::kFlag);
  if constexpr (std::is_same_v<M, std::uint64_t>) return type_word(ArgType::kU64);
  if constexpr (std::is_same_v<M, std::optional<std::uint64_t>>) {
    return type_word(ArgType::kOptionalU64);
  }
  if constexpr (std::is_same_v<M, std::uint32_t>) return type_word(ArgType::kU32);
  if constexpr (std::is_same_v<M, std::optional<std::filesystem::path>>) {
    return type_word(ArgType::kOptionalPath);
  }
  if constexpr (std::is_same_v<M, std::vector<std::string>>) return type_word(ArgType::kTextList);
  if constexpr (std::is_same_v<M, LiveCommands>) return kLevelBelow;
  return "unsupported field type";
}

// Builds two lists of "id: type" texts and compares them whole, which checks count, order, names
// and types together. For Stop, both lists read "id: optional text", "all: flag".
template <class Record>
void expect_record_matches(const SubcommandDecl& decl) {
  SCOPED_TRACE(std::string(decl.name));
  EXPECT_EQ(RecordFields<Record>::kName, decl.variant);
  std::vector<std::string> record_fields;
  // Applying .* to an lvalue yields a reference type, so the cvref is stripped first; otherwise
  // none of the is_same tests in field_word would match. Returning true asks for the next field.
  for_each_field<Record>([&](const auto& field) {
    using Member = std::remove_cvref_t<decltype(std::declval<Record&>().*(field.member))>;
    record_fields.push_back(std::string(field.name) + ": " + field_word<Member>());
    return true;
  });
  std::vector<std::string> declared;
  for (const ArgDecl& arg : decl.args)
    declared.push_back(std::string(arg.id) + ": " + type_word(arg.type));
  // The nested level is not an ArgDecl, so its entry is added by hand. A node with subcommands has
  // no arguments, which makes this its single entry.
  if (!decl.subcommands.empty()) declared.push_back(std::string("command: ") + kLevelBelow);
  EXPECT_EQ(record_fields, declared);
}

// The size is asserted before the fold, because ASSERT_EQ leaves the function on a mismatch and so
// keeps decls[I] from reading past the span.
template <class Variant, std::size_t... I>
void expect_level_matches(std::span<const SubcommandDecl> decls, std::index_sequence<I...>) {
  ASSERT_EQ(decls.size(), sizeof...(I));
  (expect_record_matches<std::variant_alternative_t<I, Variant>>(decls[I]), ...);
}

// Declaration and record cannot drift apart: for every subcommand, the
// declared argument ids and types are the record's fields, one for one, in
// order, and the variant at the same index carries the declared name.
TEST(Declarations, MatchTheRecordsFieldForField) {
  expect_level_matches<Commands>(top_level_commands(),
                                 std::make_index_sequence<std::variant_size_v<Commands>>{});
  expect_level_matches<LiveCommands>(live_commands(),
                                     std::make_index_sequence<std::variant_size_v<LiveCommands>>{});
}

// The counts are written by hand and must change when a subcommand is added, hidden or shown: 18
// listed and 13 hidden make up the 31 declarations. Aliases are gathered in definition order, so
// send comes before ring.
TEST(Declarations, ListedHiddenAndAliasesAsHelpShowsThem) {
  std::vector<std::string> listed;
  std::vector<std::string> aliases;
  for (const SubcommandDecl& decl : top_level_commands()) {
    if (decl.listed) listed.push_back(std::string(decl.name));
    if (!decl.alias.empty())
      aliases.push_back(std::string(decl.name) + "=" + std::string(decl.alias));
  }
  EXPECT_EQ(listed.size(), 18u);
  EXPECT_EQ(top_level_commands().size() - listed.size(), 13u);
  EXPECT_EQ(aliases, (std::vector<std::string>{"send=deliver", "ring=ask"}));
  for (const SubcommandDecl& decl : live_commands()) {
    EXPECT_TRUE(decl.listed) << decl.name;
    EXPECT_TRUE(decl.alias.empty()) << decl.name;
  }
}

// Accepts lower-case letters with underscores between them; digits and capitals fail. An
// underscore at the front would give a bad option, since "_x" becomes "---x".
bool snake_case(std::string_view id) {
  if (id.empty() || id.front() == '_' || id.back() == '_') return false;
  for (char c : id) {
    if (!((c >= 'a' && c <= 'z') || c == '_')) return false;
  }
  return true;
}

// One leading underscore is dropped before the check, so "_echo-commune" is judged as
// "echo-commune". A lone "_" is then empty and fails, and a second underscore fails the letter
// test.
bool subcommand_name(std::string_view name) {
  if (name.starts_with('_')) name.remove_prefix(1);
  if (name.empty() || name.front() == '-' || name.back() == '-') return false;
  for (char c : name) {
    if (!((c >= 'a' && c <= 'z') || c == '-')) return false;
  }
  return true;
}

// Rules the parser tree and the filling take for granted.
void expect_level_well_formed(std::span<const SubcommandDecl> level) {
  // Names and aliases share one set, because a lookup with aliases returns the first declaration
  // that matches either. The set is new for each level, so `stop` may exist both at the top and
  // below `live`.
  std::set<std::string_view> words;
  for (const SubcommandDecl& decl : level) {
    SCOPED_TRACE(std::string(decl.name));
    EXPECT_TRUE(subcommand_name(decl.name));
    EXPECT_TRUE(words.insert(decl.name).second) << "name used twice";
    if (!decl.alias.empty()) {
      EXPECT_TRUE(words.insert(decl.alias).second) << "alias used twice";
    }
    EXPECT_FALSE(decl.about.empty());
    EXPECT_NE(decl.name, "help") << "help is the parser's own";

    std::set<std::string_view> ids;
    // Options leave this untouched, so they may stand anywhere among the positionals.
    bool optional_positional_seen = false;
    for (std::size_t i = 0; i < decl.args.size(); ++i) {
      const ArgDecl& arg = decl.args[i];
      SCOPED_TRACE(std::string(arg.id));
      EXPECT_TRUE(snake_case(arg.id));
      EXPECT_TRUE(ids.insert(arg.id).second) << "id used twice";
      const bool positional = arg.form == ArgForm::kPositional;
      if (positional) {
        EXPECT_NE(arg.type, ArgType::kFlag);
        EXPECT_EQ(arg.short_form, '\0');
        // A required positional after an optional one could never be filled first.
        if (arg.required) {
          EXPECT_FALSE(optional_positional_seen);
        } else {
          optional_positional_seen = true;
        }
      }
      // A trailing list takes the words that follow it, so nothing declared after it could be
      // filled. In new-alarm, `message` has index 3 of 4 arguments, and 3 + 1 equals the size.
      if (arg.trailing) {
        EXPECT_TRUE(positional);
        EXPECT_EQ(arg.type, ArgType::kTextList);
        EXPECT_EQ(i + 1, decl.args.size()) << "a trailing list comes last";
      }
      // A required flag would be true in every accepted command line and so tell nothing.
      if (arg.type == ArgType::kFlag) {
        EXPECT_FALSE(arg.required);
      }
      if (arg.default_value != nullptr) {
        EXPECT_FALSE(arg.required) << "a default on a required argument is never used";
        // Defaults are stored as text, so a numeric one has to parse, as "500" does for the
        // timeout of poll.
        if (arg.type == ArgType::kU64) {
          EXPECT_TRUE(parse_decimal(arg.default_value, kU64Max));
        } else {
          EXPECT_EQ(arg.type, ArgType::kText);
        }
      }
      if (!arg.conflicts_with.empty()) {
        bool found = false;
        for (const ArgDecl& other : decl.args) found = found || other.id == arg.conflicts_with;
        EXPECT_TRUE(found) << "conflicts with an undeclared id";
      }
    }
    if (!decl.subcommands.empty()) {
      EXPECT_TRUE(decl.args.empty()) << "a node with subcommands has no arguments of its own";
      // The recursion takes in the live commands, which is why the test below starts from the top
      // level alone.
      expect_level_well_formed(decl.subcommands);
    }
  }
}

TEST(Declarations, FollowTheNamingAndOrderingRules) {
  expect_level_well_formed(top_level_commands());
}

TEST(Declarations, DerivedSpellings) {
  EXPECT_EQ(long_option_name("pulse_interval"), "--pulse-interval");
  EXPECT_EQ(long_option_name("fix"), "--fix");
  EXPECT_EQ(value_name("forward_to_self"), "FORWARD_TO_SELF");
  // Both lookups give index 3: "ask" through the alias of ring, "ring" by name. Without aliases,
  // "ask" is unknown.
  EXPECT_EQ(find_subcommand(top_level_commands(), "ask", true),
            find_subcommand(top_level_commands(), "ring", false));
  EXPECT_EQ(find_subcommand(top_level_commands(), "ask", false), -1);
  // The last of the 15 live declarations, so this also notices an entry added or removed before
  // it.
  EXPECT_EQ(find_subcommand(live_commands(), "pick-spec", true), 14);
}

}  // namespace
}  // namespace cli
