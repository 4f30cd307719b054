#include "cli/capture.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/values.h"

namespace cli {
namespace {

bool option_like(const std::string& word) { return word.size() > 1 && word.front() == '-'; }

ParseError invalid_utf8(const CLI::Option& opt, const CLI::App& app) {
  return ParseError{ParseErrorKind::kInvalidValue,
                    with_usage(opt.get_name() + ": value is not valid UTF-8", app)};
}

// The given value, else the declared default.
std::optional<std::string> given_or_default(const ArgDecl& arg, const CLI::Option& opt) {
  if (!opt.results().empty()) return opt.results().front();
  if (arg.default_value != nullptr) return std::string(arg.default_value);
  return std::nullopt;
}

std::optional<ParseError> capture_values(const BuiltCommand& command, MatchResult& match) {
  const CLI::App& app = *command.app;
  for (std::size_t i = 0; i < command.decl->args.size(); ++i) {
    const ArgDecl& arg = command.decl->args[i];
    const CLI::Option& opt = *command.options[i];
    std::string id(arg.id);
    if (arg.type == ArgType::kFlag) {
      match.set(std::move(id), opt.count() > 0);
      continue;
    }
    if (arg.type == ArgType::kTextList) {
      std::vector<std::string> values;
      if (arg.trailing) {
        std::string undeclared;
        values = trailing_values(app.remaining(), &undeclared);
        if (!undeclared.empty()) {
          return ParseError{ParseErrorKind::kUndeclaredArgument,
                            with_usage(CLI::ExtrasError(app.get_name(), {undeclared}).what(), app)};
        }
      } else {
        values = opt.results();
      }
      for (const std::string& value : values) {
        if (!is_valid_utf8(value)) return invalid_utf8(opt, app);
      }
      if (!values.empty()) match.set(std::move(id), std::move(values));
      continue;
    }
    std::optional<std::string> word = given_or_default(arg, opt);
    if (!word) continue;
    switch (arg.type) {
      case ArgType::kText:
      case ArgType::kOptionalText:
        if (!is_valid_utf8(*word)) return invalid_utf8(opt, app);
        match.set(std::move(id), std::move(*word));
        break;
      case ArgType::kOptionalPath:
        match.set(std::move(id), std::filesystem::path(std::move(*word)));
        break;
      case ArgType::kU64:
      case ArgType::kOptionalU64:
      case ArgType::kU32: {
        const bool narrow = arg.type == ArgType::kU32;
        const std::optional<std::uint64_t> number =
            parse_decimal(*word, narrow ? kU32Max : kU64Max);
        if (!number) {
          // The parser checks given words; only a broken default gets here.
          return ParseError{
              ParseErrorKind::kInvalidValue,
              with_usage(opt.get_name() + ": '" + *word + "' is not a decimal number", app)};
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

std::vector<std::string> trailing_values(const std::vector<std::string>& unparsed,
                                         std::string* undeclared) {
  std::vector<std::string> values;
  bool escaped = false;
  for (const std::string& word : unparsed) {
    if (values.empty() && !escaped) {
      if (word == "--") {
        escaped = true;
        continue;
      }
      if (option_like(word)) {
        *undeclared = word;
        return {};
      }
    }
    values.push_back(word);
  }
  return values;
}

std::variant<MatchResult, ParseError> capture_match(const CommandTree& tree) {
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
    if (std::optional<ParseError> error = capture_values(*child, below)) return std::move(*error);
    level->set_subcommand(child->app->get_name(), std::move(below));
    level = level->subcommand.get();
    built = child;
  }
  return root;
}

}  // namespace cli
