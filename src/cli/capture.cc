/*
 * Turns a successful parse into nested match results. capture_match follows the selected
 * subcommands down from the root, and for each one capture_values pairs the declared arguments
 * with the parser's options, converts the values and stores them under the argument ids. Arguments
 * declared on the root itself are not read. The first value that cannot be converted ends the walk
 * with an error, and the levels built so far are dropped.
 */
#include "cli/capture.h"

#include <filesystem>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "cli/values.h"

namespace cli {
namespace {

GrammarError invalid_utf8(const CLI::Option& opt) {
  return GrammarError{ParseErrorKind::kInvalidValue, opt.get_name() + ": value is not valid UTF-8"};
}

// The given value, else the declared default.
std::optional<std::string> given_or_default(const ArgDecl& arg, const CLI::Option& opt) {
  if (!opt.results().empty()) return opt.results().front();
  if (arg.default_value != nullptr) return std::string(arg.default_value);
  return std::nullopt;
}

// `args` and `options` are read by the same index, so both must keep one order. A flag gets an
// entry even when absent; another argument with neither value nor default gets none.
std::optional<GrammarError> capture_values(const BuiltCommand& command, MatchResult& match,
                                           std::vector<std::string>& list_values) {
  for (std::size_t i = 0; i < command.decl->args.size(); ++i) {
    const ArgDecl& arg = command.decl->args[i];
    const CLI::Option& opt = *command.options[i];
    std::string id(arg.id);
    if (arg.type == ArgType::kFlag) {
      match.set(std::move(id), opt.count() > 0);
      continue;
    }
    if (arg.type == ArgType::kTextList) {
      for (const std::string& value : list_values) {
        if (!is_valid_utf8(value)) return invalid_utf8(opt);
      }
      // The words are moved out, so they can serve one list argument along the whole path. Every
      // word has been checked by now.
      if (!list_values.empty()) match.set(std::move(id), std::move(list_values));
      continue;
    }
    std::optional<std::string> word = given_or_default(arg, opt);
    if (!word) continue;
    switch (arg.type) {
      case ArgType::kText:
      case ArgType::kOptionalText:
        if (!is_valid_utf8(*word)) return invalid_utf8(opt);
        match.set(std::move(id), std::move(*word));
        break;
      case ArgType::kOptionalPath:
        // A POSIX path is bytes and is kept as given. A Windows path is
        // UTF-16, made from the command line's UTF-8; a word that is not
        // UTF-8 names no Windows path.
        if constexpr (std::is_same_v<std::filesystem::path::value_type, char>) {
          match.set(std::move(id), std::filesystem::path(std::move(*word)));
        } else {
          if (!is_valid_utf8(*word)) return invalid_utf8(opt);
          // A path built from char8_t text is decoded as UTF-8; from plain char it would go
          // through the ANSI code page.
          const std::u8string utf8(word->begin(), word->end());
          match.set(std::move(id), std::filesystem::path(utf8));
        }
        break;
      case ArgType::kU64:
      case ArgType::kOptionalU64:
      case ArgType::kU32: {
        const bool narrow = arg.type == ArgType::kU32;
        // The bound makes the cast below lossless: 4294967296 is refused for kU32 instead of
        // becoming 0.
        const std::optional<std::uint64_t> number =
            parse_decimal(*word, narrow ? kU32Max : kU64Max);
        if (!number) {
          // The parser checks given words; only a broken default gets here.
          return GrammarError{ParseErrorKind::kInvalidValue,
                              opt.get_name() + ": '" + *word + "' is not a decimal number"};
        }
        if (narrow) {
          match.set(std::move(id), static_cast<std::uint32_t>(*number));
        } else {
          match.set(std::move(id), *number);
        }
        break;
      }
      default:
        break;
    }
  }
  return std::nullopt;
}

}  // namespace

std::variant<MatchResult, GrammarError> capture_match(const CommandTree& tree,
                                                      std::vector<std::string> list_values) {
  MatchResult root;
  MatchResult* level = &root;
  const BuiltCommand* built = &tree.root;
  for (std::vector<CLI::App*> selected = built->app->get_subcommands(); !selected.empty();
       selected = built->app->get_subcommands()) {
    const BuiltCommand* child = nullptr;
    for (const BuiltCommand& candidate : built->children) {
      if (candidate.app == selected.front()) child = &candidate;
    }
    if (child == nullptr) break;  // the built-in `help` has no record; the caller handles it
    MatchResult below;
    if (std::optional<GrammarError> error = capture_values(*child, below, list_values)) {
      return std::move(*error);
    }
    // `below` is filled before it is handed over; `level` then points at the stored result, where
    // the next round attaches its own child.
    level->set_subcommand(child->app->get_name(), std::move(below));
    level = level->subcommand.get();
    built = child;
  }
  return root;
}

}  // namespace cli
