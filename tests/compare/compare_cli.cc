/*
 * Turns the command line into two lists of folders, reads and compares the records in them, and
 * writes a report. The arguments are cut at the first "--": CLI11 parses the part before it, flags
 * and old folders, and the rest is taken as new folders without parsing. A wrong command line or
 * too few records is refused before a folder is read. Reasons for a refusal go to err, and the
 * report goes to out.
 */
#include "compare_cli.h"

#include <CLI/CLI.hpp>
#include <algorithm>

#include "comparison.h"
#include "record_set.h"
#include "report.h"

namespace compare {
namespace {

constexpr const char* kUsage =
    "kelo_compare [--markdown | --json] [--allow-one-record] OLD_DIR... -- NEW_DIR...";

constexpr const char* kExitStatus =
    "Exit status:\n"
    "  0  nothing moved\n"
    "  1  something moved or is missing\n"
    "  2  the records could not be compared (the reason on stderr): a folder that is not a\n"
    "     record, a line that cannot be read, a side of fewer than two records without\n"
    "     --allow-one-record, or a command line that is wrong";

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
  app.footer(std::string("Usage: ") + kUsage + "\n" + kExitStatus);
  std::vector<std::string> old_dirs;
  bool markdown = false;
  bool json = false;
  bool allow_one_record = false;
  app.add_option("OLD_DIR", old_dirs, "record folders of the old build")->required();
  CLI::Option* markdown_flag =
      app.add_flag("--markdown", markdown, "write Markdown, for a review comment");
  // Giving both styles is a parse error, so it ends with kCannotCompare.
  app.add_flag("--json", json, "write JSON, one object per finding, for CI tooling")
      ->excludes(markdown_flag);
  app.add_flag("--allow-one-record", allow_one_record,
               "compare even when a side has a single record; nothing can then be told to be "
               "noise, and the report says so on its first line");

  const auto separator = std::ranges::find(args, "--");
  // CLI11 takes the arguments last first.
  std::vector<std::string> before(args.begin(), separator);
  std::ranges::reverse(before);
  // CallForHelp is itself a ParseError, so its handler must come first, or --help would end as a
  // wrong command line.
  try {
    app.parse(before);
  } catch (const CLI::CallForHelp&) {
    out << app.help();
    return kNothingMoved;
  } catch (const CLI::ParseError& e) {
    err << "kelo_compare: " << e.what() << "\nusage: " << kUsage << "\n";
    return kCannotCompare;
  }
  // Without a separator the list is built from end to end and is empty; stepping past it would go
  // beyond the end of args.
  const std::vector<std::string> new_dirs(separator == args.end() ? separator : separator + 1,
                                          args.end());
  if (separator == args.end() || new_dirs.empty()) {
    err << "kelo_compare: give the new build's record folders after --\nusage: " << kUsage << "\n";
    return kCannotCompare;
  }
  // Three old records and one new are refused too; when both sides are short the message names the
  // old one.
  if (!allow_one_record && (old_dirs.size() < 2 || new_dirs.size() < 2)) {
    err << "kelo_compare: cannot compare: the " << (old_dirs.size() < 2 ? "old" : "new")
        << " side has one record; with fewer than two a side, what varies from run to run "
           "cannot be told from what moved. Record each build two or more times (three is "
           "worth its minute), or pass --allow-one-record to see every difference, noise "
           "included\n";
    return kCannotCompare;
  }
  try {
    // The order in which the two sides are read is not fixed, as they are arguments of one call;
    // with a bad record on both, either may be the one named.
    const Comparison comparison = compare_sides(read_side(old_dirs), read_side(new_dirs));
    for (const std::string& warning : comparison.warnings) {
      err << "kelo_compare: warning: " << warning << "\n";
    }
    write_report(comparison,
                 json       ? ReportStyle::kJson
                 : markdown ? ReportStyle::kMarkdown
                            : ReportStyle::kPlain,
                 out);
    // Warnings do not count: the status rests on the findings alone.
    return comparison.findings.empty() ? kNothingMoved : kSomethingMoved;
  } catch (const RecordError& e) {
    err << "kelo_compare: cannot compare: " << e.what() << "\n";
    return kCannotCompare;
  }
}

}  // namespace compare
