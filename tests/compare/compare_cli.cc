#include "compare_cli.h"

#include <CLI/CLI.hpp>
#include <algorithm>

#include "comparison.h"
#include "record_set.h"
#include "report.h"

namespace compare {
namespace {

constexpr const char* kUsage = "kelo_compare [--markdown] OLD_DIR... -- NEW_DIR...";

std::vector<RecordSet> read_side(const std::vector<std::string>& folders) {
  std::vector<RecordSet> side;
  side.reserve(folders.size());
  for (const std::string& folder : folders) {
    side.push_back(read_record_set(folder));
  }
  return side;
}

}  // namespace

int run_compare_command(const std::vector<std::string>& args, std::ostream& out,
                        std::ostream& err) {
  CLI::App app(
      "Compares the records of two builds of kelo (KELO_SUITE_RECORD folders, one per run of the "
      "suite) and reports what moved: outcomes, exit codes, stream lines, sandbox entries and "
      "durations. A value that differs between the records of one side is noise and is not "
      "reported.",
      "kelo_compare");
  app.footer(std::string("Usage: ") + kUsage +
             "\nExit status: 0 nothing moved, 1 something moved or is missing, 2 could not "
             "compare.");
  std::vector<std::string> old_dirs;
  bool markdown = false;
  app.add_option("OLD_DIR", old_dirs, "record folders of the old build")->required();
  app.add_flag("--markdown", markdown, "write Markdown, for a review comment");

  const auto separator = std::ranges::find(args, "--");
  // CLI11 takes the arguments last first.
  std::vector<std::string> before(args.begin(), separator);
  std::ranges::reverse(before);
  try {
    app.parse(before);
  } catch (const CLI::CallForHelp&) {
    out << app.help();
    return kNothingMoved;
  } catch (const CLI::ParseError& e) {
    err << "kelo_compare: " << e.what() << "\nusage: " << kUsage << "\n";
    return kCannotCompare;
  }
  const std::vector<std::string> new_dirs(separator == args.end() ? separator : separator + 1,
                                          args.end());
  if (separator == args.end() || new_dirs.empty()) {
    err << "kelo_compare: give the new build's record folders after --\nusage: " << kUsage << "\n";
    return kCannotCompare;
  }
  try {
    const Comparison comparison = compare_sides(read_side(old_dirs), read_side(new_dirs));
    write_report(comparison, markdown ? ReportStyle::kMarkdown : ReportStyle::kPlain, out);
    return comparison.findings.empty() ? kNothingMoved : kSomethingMoved;
  } catch (const RecordError& e) {
    err << "kelo_compare: cannot compare: " << e.what() << "\n";
    return kCannotCompare;
  }
}

}  // namespace compare
