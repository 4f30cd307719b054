#include "cli/read.h"

#include <CLI/Error.hpp>
#include <span>
#include <string_view>
#include <utility>

#include "cli/grammar.h"

namespace cli {
namespace {

constexpr std::string_view kHelpLong = "--help";
constexpr std::string_view kHelpShort = "-h";
constexpr std::string_view kVersionLong = "--version";
constexpr std::string_view kVersionShort = "-V";
constexpr std::string_view kHelpSubcommand = "help";

// Every word that begins with '-' and is longer than "-" is an option,
// wherever it stands and whatever follows the dash.
bool option_like(std::string_view word) { return word.size() > 1 && word.front() == '-'; }

// What the words can name at one level of the command.
struct Level {
  std::span<const ArgDecl> args;                // the subcommand's own arguments
  std::span<const SubcommandDecl> subcommands;  // non-empty: a node, its next word names one
  bool top = false;                             // the top level, which also has the version flag
  bool help = false;  // the parser's built-in `help`: one positional, the name to explain

  bool node() const { return !subcommands.empty(); }
};

// "--session-id" names `session_id`.
bool names_long(std::string_view name, std::string_view id) {
  if (name.size() != id.size() + 2 || !name.starts_with("--")) return false;
  for (std::size_t i = 0; i < id.size(); ++i) {
    if (name[i + 2] != (id[i] == '_' ? '-' : id[i])) return false;
  }
  return true;
}

// An option a level declares: one of its arguments, or the parser's own
// help and version flags.
struct Known {
  const ArgDecl* arg = nullptr;  // nullptr: help or version
  std::string_view plain;        // the spelling handed to the parser for those two
};

std::optional<Known> find_option(const Level& level, std::string_view name) {
  if (name == kHelpLong || name == kHelpShort) return Known{nullptr, kHelpLong};
  if (level.top && (name == kVersionLong || name == kVersionShort)) {
    return Known{nullptr, kVersionLong};
  }
  for (const ArgDecl& arg : level.args) {
    if (arg.form != ArgForm::kOption) continue;
    const bool short_match =
        arg.short_form != '\0' && name.size() == 2 && name[1] == arg.short_form;
    if (short_match || names_long(name, arg.id)) return Known{&arg, {}};
  }
  return std::nullopt;
}

class Reader {
 public:
  explicit Reader(const std::vector<std::string>& words) : words_(words) {}

  Reading run() {
    enter(Level{{}, top_level_commands(), /*top=*/true});
    while (next_ < words_.size() && !out_.error) read(words_[next_++]);
    if (out_.error) return std::move(out_);
    out_.nothing_after_node = level_.node() && read_at_level_ == 0;
    if (!positionals_.empty()) {
      plain_.emplace_back("--");
      for (std::string& value : positionals_) plain_.push_back(std::move(value));
    }
    out_.parser_words.assign(std::make_move_iterator(plain_.rbegin()),
                             std::make_move_iterator(plain_.rend()));
    return std::move(out_);
  }

 private:
  void enter(const Level& level) {
    level_ = level;
    read_at_level_ = 0;
    fixed_ = level.help ? 1 : 0;
    list_ = nullptr;
    for (const ArgDecl& arg : level.args) {
      if (arg.form != ArgForm::kPositional) continue;
      if (arg.type == ArgType::kTextList) {
        list_ = &arg;
      } else {
        ++fixed_;
      }
    }
  }

  void read(const std::string& word) {
    ++read_at_level_;
    if (in_list_) {
      out_.list_values.push_back(word);
    } else if (!positional_only_ && word == "--") {
      positional_only_ = true;
    } else if (!positional_only_ && option_like(word)) {
      read_option(word);
    } else if (!positional_only_ && level_.node()) {
      choose_subcommand(word);
    } else {
      take_value(word);
    }
  }

  // At a node, the word names the next level: a subcommand, one of its
  // aliases, or the parser's built-in `help`.
  void choose_subcommand(const std::string& word) {
    const int index = find_subcommand(level_.subcommands, word, /*with_alias=*/true);
    if (index >= 0) {
      const SubcommandDecl& decl = level_.subcommands[static_cast<std::size_t>(index)];
      out_.path.push_back(index);
      plain_.emplace_back(decl.name);
      enter(Level{decl.args, decl.subcommands});
    } else if (word == kHelpSubcommand) {
      out_.help_chosen = true;
      plain_.emplace_back(kHelpSubcommand);
      enter(Level{{}, {}, /*top=*/false, /*help=*/true});
    } else {
      out_.error = GrammarError{ParseErrorKind::kUnrecognisedSubcommand,
                                unrecognised_subcommand_message(word)};
    }
  }

  // A positional value: the next positional, else the text list, else one
  // word too many. The first value of a trailing list takes every later word.
  void take_value(const std::string& word) {
    if (positionals_.size() < fixed_) {
      positionals_.push_back(word);
    } else if (list_ != nullptr) {
      out_.list_values.push_back(word);
      in_list_ = list_->trailing;
    } else {
      out_.undeclared.push_back(word);
    }
  }

  // An option word: the name before the first '=', and the text after it
  // when there is one. A single dash names exactly one character.
  void read_option(const std::string& word) {
    const std::size_t equals = word.find('=');
    const std::string_view name = std::string_view(word).substr(0, equals);
    const bool long_form = name.starts_with("--");
    std::optional<Known> known;
    if (long_form || name.size() == 2) known = find_option(level_, name);
    if (!known) {
      out_.undeclared.push_back(word);
      return;
    }
    const ArgDecl* arg = known->arg;
    if (arg == nullptr || arg->type == ArgType::kFlag) {
      const std::string plain =
          arg == nullptr ? std::string(known->plain) : long_option_name(arg->id);
      if (equals != std::string::npos) {
        out_.error = GrammarError{ParseErrorKind::kInvalidValue,
                                  plain + ": a flag takes no value, but got '" + word + "'"};
        return;
      }
      out_.help_flag = out_.help_flag || known->plain == kHelpLong;
      out_.version_flag = out_.version_flag || known->plain == kVersionLong;
      plain_.push_back(plain);
      return;
    }
    std::string plain = long_option_name(arg->id);
    std::string value;
    if (equals != std::string::npos) {
      value = word.substr(equals + 1);
    } else if (next_ < words_.size() && !option_like(words_[next_])) {
      value = words_[next_++];
    } else {
      out_.error =
          GrammarError{ParseErrorKind::kInvalidValue,
                       CLI::ArgumentMismatch::TypedAtLeast(plain, 1, value_name(arg->id)).what()};
      return;
    }
    // The parser takes the word after an option's name as its value,
    // whatever the word looks like; `--name=` would send it there too.
    plain_.push_back(std::move(plain));
    plain_.push_back(std::move(value));
  }

  const std::vector<std::string>& words_;
  std::size_t next_ = 1;
  Reading out_;
  std::vector<std::string> plain_;  // the plain spelling, in command-line order

  Level level_;
  std::size_t read_at_level_ = 0;
  std::size_t fixed_ = 0;                 // positionals the level declares, its text list aside
  std::vector<std::string> positionals_;  // the values given for those
  const ArgDecl* list_ = nullptr;         // the level's text list
  bool positional_only_ = false;          // after "--"
  bool in_list_ = false;                  // a trailing list has taken its first value
};

}  // namespace

Reading read_words(const std::vector<std::string>& words) { return Reader(words).run(); }

std::string unrecognised_subcommand_message(std::string_view word) {
  return "unrecognized subcommand '" + std::string(word) + "'";
}

}  // namespace cli
