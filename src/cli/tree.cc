/*
 * Builds the CLI11 parser tree from the grammar declarations and produces the help and usage texts
 * for its nodes. build_command_tree makes the root, then build_level and build_subcommand call
 * each other down the levels, following the given path or building everything once it runs out.
 * Each BuiltCommand keeps the declaration beside pointers to the parser objects, which
 * CommandTree's app owns, so the tree must outlive them. After a parse, deepest_selected finds the
 * node whose help or usage is wanted, and command_path supplies the full name printed there.
 */
#include "cli/tree.h"

#include <sstream>
#include <utility>

#include "cli/cli.h"
#include "cli/values.h"

namespace cli {
namespace {

// Help and usage texts are made with this formatter directly (help_text,
// with_usage), never through the tree. It leaves aliases out of listings
// (they stay accepted), shows a default as "[default: X]" and leaves no
// padding behind an argument that has no help text.
class KeloFormatter : public CLI::Formatter {
 public:
  std::string make_subcommand(const CLI::App* sub) const override {
    std::stringstream out;
    // Prints the name and description alone, which is what keeps aliases out of the listing.
    CLI::detail::format_help(out, sub->get_name(), sub->get_description(), column_width_);
    return out.str();
  }

  std::string make_option(const CLI::Option* opt, bool is_positional) const override {
    std::string line = CLI::Formatter::make_option(opt, is_positional);
    // An argument without help text would leave the empty column's padding.
    while (line.size() >= 2 && line[line.size() - 2] == ' ') line.erase(line.size() - 2, 1);
    return line;
  }

  std::string make_option_opts(const CLI::Option* opt) const override {
    std::string out;
    // Flags have a type size of 0 and take no value, so the value name, default and required mark
    // are skipped for them.
    if (opt->get_type_size() != 0) {
      if (!opt->get_type_name().empty()) out += " " + opt->get_type_name();
      // True for an argument declared with expected(1, -1), since CLI11 turns the negative maximum
      // into this constant.
      if (opt->get_expected_max() == CLI::detail::expected_max_vector_size) out += " ...";
      if (!opt->get_default_str().empty()) out += " [default: " + opt->get_default_str() + "]";
      if (opt->get_required()) out += " REQUIRED";
    }
    for (const CLI::Option* other : opt->get_excludes()) out += " Excludes: " + other->get_name();
    return out;
  }
};

CLI::Validator decimal_check(std::uint64_t max) {
  return CLI::Validator(
      [max](std::string& word) -> std::string {
        if (parse_decimal(word, max)) return {};
        return "'" + word + "' is not a decimal number from 0 to " + std::to_string(max);
      },
      "", "DECIMAL");
}

// CLI11 takes all names of an option in one comma-separated string, so a short form m yields "-m,"
// followed by the long name.
std::string option_names(const ArgDecl& arg) {
  std::string names;
  if (arg.short_form != '\0') {
    names += '-';
    names += arg.short_form;
    names += ',';
  }
  return names + long_option_name(arg.id);
}

CLI::Option* add_argument(CLI::App& app, const ArgDecl& arg) {
  // Flags return early: the required mark, default and number checks below apply only to arguments
  // that take a value.
  if (arg.type == ArgType::kFlag) {
    CLI::Option* flag = app.add_flag(option_names(arg));
    flag->description(std::string(arg.help));
    return flag;
  }
  const bool positional = arg.form == ArgForm::kPositional;
  // CLI11 treats a name without leading dashes as a positional, so the form of the name alone
  // decides the kind of argument.
  CLI::Option* opt = app.add_option(positional ? value_name(arg.id) : option_names(arg));
  opt->description(std::string(arg.help));
  if (!positional) opt->type_name(value_name(arg.id));
  if (arg.required) opt->required();
  // This is the text that make_option_opts shows as the default.
  if (arg.default_value != nullptr) opt->default_str(arg.default_value);
  switch (arg.type) {
    case ArgType::kU64:
    case ArgType::kOptionalU64:
      opt->check(decimal_check(kU64Max));
      break;
    case ArgType::kU32:
      opt->check(decimal_check(kU32Max));
      break;
    case ArgType::kTextList:
      // Declared for help ("MESSAGE ..."); its words never reach the parser,
      // the reading collects them (read.cc).
      opt->expected(1, -1);
      break;
    default:
      break;
  }
  return opt;
}

void add_help_subcommand(BuiltCommand& level) {
  level.help =
      level.app->add_subcommand("help", "Print this message or the help of the given subcommand");
  // An empty group name hides the entry from the help listing while the word stays accepted.
  level.help->group("");
  level.help->add_option("SUBCOMMAND");
}

void build_level(BuiltCommand& parent, std::span<const SubcommandDecl> decls,
                 std::span<const int> path);

BuiltCommand build_subcommand(CLI::App& parent, const SubcommandDecl& decl,
                              std::span<const int> path_below) {
  // Returned by value, which is harmless to the pointers inside: the parser objects live on the
  // heap under the parent app. The declaration is only pointed to, so it must outlive the result.
  BuiltCommand built;
  built.decl = &decl;
  built.app = parent.add_subcommand(std::string(decl.name), std::string(decl.about));
  CLI::App& app = *built.app;
  if (!decl.listed) app.group("");
  if (!decl.alias.empty()) app.alias(std::string(decl.alias));
  built.options.reserve(decl.args.size());
  for (const ArgDecl& arg : decl.args) built.options.push_back(add_argument(app, arg));
  // A second pass, because an argument may conflict with one declared after it, whose option does
  // not exist until the first pass ends. CLI11 records an exclusion on both options, so naming it
  // on one side is enough.
  for (std::size_t i = 0; i < decl.args.size(); ++i) {
    const std::string_view other = decl.args[i].conflicts_with;
    if (other.empty()) continue;
    for (std::size_t j = 0; j < decl.args.size(); ++j) {
      if (decl.args[j].id == other) built.options[i]->excludes(built.options[j]);
    }
  }
  if (!decl.subcommands.empty()) {
    // Exactly one subcommand is needed below this level, whereas the root also accepts none.
    app.require_subcommand(1, 1);
    build_level(built, decl.subcommands, path_below);
  }
  return built;
}

void build_level(BuiltCommand& parent, std::span<const SubcommandDecl> decls,
                 std::span<const int> path) {
  // Path {2, 0} builds the third subcommand here and, below it, only the first. Path {2} also
  // builds the third alone, but everything under it, since the remaining path is empty. An index
  // must be within decls. No help subcommand is added on this branch.
  if (!path.empty()) {
    parent.children.push_back(build_subcommand(
        *parent.app, decls[static_cast<std::size_t>(path.front())], path.subspan(1)));
    return;
  }
  parent.children.reserve(decls.size());
  for (const SubcommandDecl& decl : decls) {
    parent.children.push_back(build_subcommand(*parent.app, decl, {}));
  }
  add_help_subcommand(parent);
}

}  // namespace

CommandTree build_command_tree(std::span<const int> path, bool with_version_flag) {
  CommandTree tree;
  // CLI11 takes the description first and the name second; swapped, both would still compile.
  tree.app = std::make_unique<CLI::App>(std::string(kProgramAbout), std::string(kProgramName));
  if (with_version_flag) tree.app->set_version_flag("-V,--version", std::string(kVersion));
  // One subcommand at most: `whoami list` is a stray word, not two commands.
  tree.app->require_subcommand(0, 1);
  // A borrowed pointer that stays valid when the CommandTree is moved, because the app itself does
  // not move. The root's decl stays null.
  tree.root.app = tree.app.get();
  build_level(tree.root, top_level_commands(), path);
  return tree;
}

std::string command_path(const CLI::App& app) {
  // Recursion ends at the root, so names are joined from the top downwards.
  if (app.get_parent() == nullptr) return app.get_name();
  return command_path(*app.get_parent()) + " " + app.get_name();
}

const CLI::App& deepest_selected(const CLI::App& root) {
  const CLI::App* app = &root;
  for (std::vector<CLI::App*> selected = app->get_subcommands(); !selected.empty();
       selected = app->get_subcommands()) {
    // The first entry is enough, since no level accepts more than one subcommand.
    app = selected.front();
  }
  return *app;
}

std::string help_text(const CLI::App& app) {
  return KeloFormatter().make_help(&app, command_path(app), CLI::AppFormatMode::Normal);
}

std::string with_usage(std::string_view message, const CLI::App& where) {
  std::string out(message);
  out += '\n';
  // The full path replaces the node's own name, so the usage line can be typed as shown.
  out += KeloFormatter().make_usage(&where, command_path(where));
  out += "Run with --help for more information.";
  return out;
}

}  // namespace cli
