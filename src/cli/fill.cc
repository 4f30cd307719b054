/*
 * Turns a match result into a typed command record. The subcommand name chosen at a level is
 * looked up in the declarations, and the index found selects, through a table of functions, the
 * variant alternative to build. That record's fields are then filled in definition order by
 * overloads chosen by field type, and the field holding the live command starts the same process
 * one level down. The first GrammarError ends the filling and is handed up unchanged, while a
 * value of the wrong type throws. Values are taken out of the match result, so it can be filled
 * from only once.
 */
#include "cli/fill.h"

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "cli/grammar.h"
#include "cli/record_fields.h"

namespace cli {
namespace {

// Variant alternatives and declarations share one order; filling picks the
// alternative by the declaration's index.
static_assert(std::extent_v<decltype(kTopLevelCommandDecls)> == std::variant_size_v<Commands>);
static_assert(std::extent_v<decltype(kLiveCommandDecls)> == std::variant_size_v<LiveCommands>);

// Has no body of its own, so a further variant needs its own specialisation before fill_level can
// link for it.
template <class Variant>
std::span<const SubcommandDecl> declarations();
template <>
std::span<const SubcommandDecl> declarations<Commands>() {
  return top_level_commands();
}
template <>
std::span<const SubcommandDecl> declarations<LiveCommands>() {
  return live_commands();
}

using FieldError = std::optional<GrammarError>;

FieldError missing_required(std::string_view id) {
  return GrammarError{ParseErrorKind::kMissingRequiredArgument,
                      "the following required argument was not provided: " + std::string(id)};
}

// The type must be exact, with no conversion between integer widths: a std::uint32_t matched for a
// std::uint64_t field throws.
template <class T>
T take_as(MatchedValue&& value, std::string_view id) {
  T* typed = std::get_if<T>(&value);
  if (typed == nullptr) {
    throw std::logic_error("grammar defect: the value matched for '" + std::string(id) +
                           "' has another type than its record field");
  }
  return std::move(*typed);
}

// text, flag and the unsigned integers: a value must be there.
template <class T>
FieldError fill_field(MatchResult& match, std::string_view id, T& out) {
  std::optional<MatchedValue> value = match.take(id);
  if (!value) return missing_required(id);
  out = take_as<T>(std::move(*value), id);
  return std::nullopt;
}

// Partial ordering prefers this overload to the plain T& one for optional fields, which turns an
// absent value into nullopt instead of an error.
template <class T>
FieldError fill_field(MatchResult& match, std::string_view id, std::optional<T>& out) {
  std::optional<MatchedValue> value = match.take(id);
  if (value) {
    out = take_as<T>(std::move(*value), id);
  } else {
    out.reset();
  }
  return std::nullopt;
}

// Being an exact non-template match, this wins over the general template, which would report an
// absent list as a missing required argument.
FieldError fill_field(MatchResult& match, std::string_view id, std::vector<std::string>& out) {
  std::optional<MatchedValue> value = match.take(id);
  if (value) {
    out = take_as<std::vector<std::string>>(std::move(*value), id);
  } else {
    out.clear();
  }
  return std::nullopt;
}

// Declared ahead because the calls form a circle: fill_level, fill_alternative, fill_field for
// LiveCommands, and fill_level again.
template <class Variant>
Filled<Variant> fill_level(MatchResult& level);

// `command` of Live: the level below, read from this record's own match.
FieldError fill_field(MatchResult& match, std::string_view /*id*/, LiveCommands& out) {
  Filled<LiveCommands> filled = fill_level<LiveCommands>(match);
  if (GrammarError* error = std::get_if<GrammarError>(&filled)) return std::move(*error);
  out = std::move(std::get<LiveCommands>(filled));
  return std::nullopt;
}

template <class Variant, std::size_t I>
Filled<Variant> fill_alternative(MatchResult& match) {
  using Record = std::variant_alternative_t<I, Variant>;
  Record record{};
  FieldError error;
  // Returning false stops at the first failure. If the loop went on, the next field that succeeds
  // would overwrite the error with nullopt.
  for_each_field<Record>([&](const auto& field) {
    error = fill_field(match, field.name, record.*field.member);
    return !error.has_value();
  });
  if (error) return std::move(*error);
  return Variant(std::in_place_index<I>, std::move(record));
}

template <class Variant>
using Filler = Filled<Variant> (*)(MatchResult&);

template <class Variant, std::size_t... I>
constexpr std::array<Filler<Variant>, sizeof...(I)> make_fillers(std::index_sequence<I...>) {
  return {&fill_alternative<Variant, I>...};
}

template <class Variant>
Filled<Variant> fill_level(MatchResult& level) {
  static constexpr auto kFillers =
      make_fillers<Variant>(std::make_index_sequence<std::variant_size_v<Variant>>{});
  if (level.subcommand == nullptr) {
    return GrammarError{ParseErrorKind::kMissingSubcommand, std::string(kMissingSubcommandMessage)};
  }
  // Aliases are left out, so the match result has to carry the declared name: "ring" is found,
  // "ask" is not.
  const int index = find_subcommand(declarations<Variant>(), level.subcommand_name, false);
  if (index < 0) {
    return GrammarError{ParseErrorKind::kInvalidSubcommand,
                        "the subcommand '" + level.subcommand_name + "' wasn't recognized"};
  }
  return kFillers[static_cast<std::size_t>(index)](*level.subcommand);
}

}  // namespace

Filled<Commands> fill_commands(MatchResult& level) { return fill_level<Commands>(level); }

Filled<LiveCommands> fill_live_commands(MatchResult& level) {
  return fill_level<LiveCommands>(level);
}

Filled<Cli> fill_cli(MatchResult& root) {
  Cli cli;
  // Checking first makes an unknown top-level name an absent command; fill_level would report it
  // as kInvalidSubcommand. An unknown name below `live` passes this check and still ends as an
  // error.
  if (root.subcommand == nullptr || !is_known_subcommand(root.subcommand_name)) return cli;
  Filled<Commands> filled = fill_level<Commands>(root);
  if (GrammarError* error = std::get_if<GrammarError>(&filled)) return std::move(*error);
  cli.command = std::move(std::get<Commands>(filled));
  return cli;
}

}  // namespace cli
