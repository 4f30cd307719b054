/*
 * Writes a Comparison as JSON, through write_json_report, or as plain text or Markdown through
 * Writer. write_report walks the findings once, opens a case or run heading whenever that changes
 * from the previous finding, and ends with the totals. `body` makes the lines of a finding without
 * regard to style; Writer adds indentation, list marks and fences. In Markdown, names and values
 * from the records go through code_span or a fenced block so that they cannot act as markup.
 */
#include "report.h"

#include <algorithm>
#include <set>
#include <string>
#include <string_view>

#include "report_json.h"

namespace compare {
namespace {

// Lines of a text shown per finding; the rest is counted, not shown.
constexpr std::size_t kShownDiffLines = 40;

std::string join(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) {
    text += (text.empty() ? "" : ", ") + item;
  }
  return text;
}

// Keeps an empty value visible, so that a change reads "(none) -> x" and not as a gap before the
// arrow.
std::string value_or_none(const std::string& value) { return value.empty() ? "(none)" : value; }

}  // namespace

// What a finding is about, in the reader's words. A sandbox finding of detail "kind" is named by
// its path alone, "{home}/x", and one of another detail as "{home}/x: sha256". The total of
// processes left running has an empty item and gets a phrase of its own.
std::string finding_subject(const Finding& f) {
  if (f.key.section == Section::kLeftRunning) {
    return f.key.item.empty() ? "processes left running" : "left running: " + f.key.item;
  }
  if (f.key.section == Section::kSandbox) {
    return f.key.detail == kKind ? f.key.item : f.key.item + ": " + f.key.detail;
  }
  if (f.key.detail == kText) {
    return std::string(section_name(f.key.section));
  }
  return f.key.detail;
}

namespace {

std::string subject(const Finding& f) { return finding_subject(f); }

// The finding's own lines, without indentation.
std::vector<std::string> body(const Finding& f) {
  // The result has at least one line in every case, and Writer::finding relies on that when it
  // takes the front. Only kLines can give more.
  switch (f.kind) {
    case Finding::Kind::kMissing:
      return {"missing: " + f.old_value};
    case Finding::Kind::kRunOnlyOld:
      return {"only in the old records"};
    case Finding::Kind::kRunOnlyNew:
      return {"only in the new records"};
    case Finding::Kind::kAdded:
      // A whole entry that came reads "+ {home}/x (dir)"; another detail reads "+ {home}/x: sha256
      // added: ..." with its value.
      return {"+ " + subject(f) +
              (f.key.detail == kKind ? " (" + f.new_value + ")" : " added: " + f.new_value)};
    case Finding::Kind::kRemoved:
      return {"- " + subject(f) +
              (f.key.detail == kKind ? " (" + f.old_value + ")" : " removed: " + f.old_value)};
    case Finding::Kind::kBecameVariable:
      return {subject(f) + " became variable: " + value_or_none(f.old_value) +
              " -> varies: " + f.new_value};
    case Finding::Kind::kStoppedVarying:
      return {subject(f) + " stopped varying: varied: " + f.old_value + " -> " +
              value_or_none(f.new_value)};
    case Finding::Kind::kLines: {
      std::vector<std::string> lines = {subject(f) + ":"};
      std::size_t shown = 0;
      std::size_t hidden = 0;
      for (const Hunk& hunk : f.hunks) {
        // Once the limit is reached, later hunks are counted whole and get no header, so no header
        // stands without lines. With hunks of 30, 20 and 5 lines, 40 lines are shown and the note
        // says 15 more: 10 from the second hunk and 5 from the third.
        if (shown >= kShownDiffLines) {
          hidden += hunk.lines.size();
          continue;
        }
        lines.push_back(hunk_header(hunk));
        for (const DiffLine& line : hunk.lines) {
          // Context lines count towards the limit too. `shown` goes on rising past it, which keeps
          // the test above true for the hunks that follow.
          if (shown++ >= kShownDiffLines) {
            ++hidden;
            continue;
          }
          lines.push_back(std::string(1, line.mark) + line.text +
                          (line.varies ? "   (varies)" : ""));
        }
      }
      if (hidden > 0) {
        lines.push_back("[... " + std::to_string(hidden) + " more lines ...]");
      }
      return lines;
    }
    // Kinds without a case of their own are shown as old value -> new value.
    default:
      return {subject(f) + ": " + value_or_none(f.old_value) + " -> " + value_or_none(f.new_value)};
  }
}

// The longest run of backticks in `text`.
std::size_t longest_backtick_run(std::string_view text) {
  std::size_t longest = 0;
  std::size_t run = 0;
  for (char c : text) {
    // Any other character resets the run, so "``a`" gives 2 and not 3.
    run = c == '`' ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return longest;
}

// `text` as a CommonMark code span: shown as it is, whatever it holds (a
// leading "+ " or "- " would otherwise start a list item and lose its sign;
// "*" or "_" would turn into emphasis).
std::string code_span(std::string_view text) {
  // A code span cannot be empty: two backticks alone would show as backticks.
  if (text.empty()) {
    return "(empty)";
  }
  // One backtick more than the longest run inside, so the text cannot close the span: a`b is
  // fenced with two, and text without backticks with one.
  const std::string fence(longest_backtick_run(text) + 1, '`');
  // A space each side when the text starts or ends with a backtick or a
  // space; CommonMark takes one such space off each side again.
  const bool pad =
      text.front() == '`' || text.back() == '`' || (text.front() == ' ' && text.back() == ' ');
  const std::string space = pad ? " " : "";
  return fence + space + std::string(text) + space + fence;
}

// Holds the stream by reference, so the stream must outlive it. It keeps no place in the report:
// the caller decides when a case or run starts and calls heading first and summary last.
class Writer {
 public:
  Writer(ReportStyle style, std::ostream& out)
      : markdown_(style == ReportStyle::kMarkdown), out_(out) {}

  void heading(const Comparison& c) {
    if (!c.noise_measured) {
      // First, so that nobody reads on without knowing it.
      out_ << (markdown_ ? "**" : "") << kNoiseNotMeasured << (markdown_ ? "**\n\n" : "\n");
    }
    out_ << (markdown_ ? "## kelo_compare\n\n" : "kelo_compare\n");
    // Each source gets its own code span before joining, so that the commas between them stay
    // outside the spans.
    const auto sources = [this](const std::vector<std::string>& list) {
      if (!markdown_) {
        return join(list);
      }
      std::vector<std::string> spans;
      for (const std::string& source : list) {
        spans.push_back(code_span(source));
      }
      return join(spans);
    };
    out_ << (markdown_ ? "- old: " : "  old: ") << c.old_sources.size()
         << " record(s): " << sources(c.old_sources) << "\n";
    out_ << (markdown_ ? "- new: " : "  new: ") << c.new_sources.size()
         << " record(s): " << sources(c.new_sources) << "\n";
    if (!c.durations.empty()) {
      out_ << (markdown_ ? "- durations: " + code_span(c.durations) : "  durations: " + c.durations)
           << "\n";
    }
    for (const std::string& warning : c.warnings) {
      out_ << (markdown_ ? "- **warning**: " + code_span(warning) : "  warning: " + warning)
           << "\n";
    }
    out_ << (markdown_ ? "- " : "  ") << c.cases
         << (c.noise_measured
                 ? " cases; a value that differs between the records of both sides is not "
                   "reported\n"
                 : " cases\n");
  }

  void case_start(const std::string& name) {
    out_ << (markdown_ ? "\n### " + code_span(name) + "\n\n" : "\ncase " + name + "\n");
  }

  void run_start(const Finding& f) {
    // Run 0 marks a finding that belongs to the case and not to one of its runs, so there is no
    // run line to write.
    if (f.run == 0) {
      return;
    }
    const std::string label = "run " + std::to_string(f.run) + ": " + f.command;
    out_ << (markdown_ ? "- **run " + std::to_string(f.run) + "**: " + code_span(f.command) + "\n"
                       : "  " + label + "\n");
  }

  void finding(const Finding& f) {
    const std::vector<std::string> lines = body(f);
    const std::string indent = f.run == 0 ? "  " : "    ";
    if (!markdown_) {
      out_ << indent << lines.front() << "\n";
      for (std::size_t i = 1; i < lines.size(); ++i) {
        out_ << indent << "  " << lines[i] << "\n";
      }
      return;
    }
    // The Markdown item nests under its run's item, or stands at the top level for run 0. `inner`
    // is the indentation of that item's content; with less, the fenced block would fall out of the
    // list item.
    const std::string item = f.run == 0 ? "- " : "  - ";
    const std::string inner = f.run == 0 ? "  " : "    ";
    out_ << item << code_span(lines.front()) << "\n";
    if (lines.size() == 1) {
      return;
    }
    // A fence longer than any run of backticks inside, so that no line of
    // the diff can close it.
    std::size_t longest = 0;
    for (std::size_t i = 1; i < lines.size(); ++i) {
      longest = std::max(longest, longest_backtick_run(lines[i]));
    }
    // Three backticks are the least that opens a block. If a diff line holds a run of three, the
    // fence gets four.
    const std::string fence(std::max<std::size_t>(3, longest + 1), '`');
    out_ << inner << fence << "diff\n";
    for (std::size_t i = 1; i < lines.size(); ++i) {
      out_ << inner << lines[i] << "\n";
    }
    out_ << inner << fence << "\n";
  }

  void summary(const Comparison& c) {
    std::set<std::string> cases;
    // Pairs, because run numbers start again in each case: run 1 of two cases counts as two runs.
    std::set<std::pair<std::string, std::size_t>> runs;
    std::size_t missing = 0;
    for (const Finding& f : c.findings) {
      // Missing findings are counted apart and add no case or run. With only one missing finding
      // the line reads "0 case(s), 0 run(s), 0 finding(s); missing: 1", not "nothing moved".
      if (f.kind == Finding::Kind::kMissing) {
        ++missing;
        continue;
      }
      cases.insert(f.case_name);
      if (f.run > 0) {
        runs.insert({f.case_name, f.run});
      }
    }
    out_ << "\n";
    if (c.findings.empty()) {
      out_ << (markdown_ ? "**nothing moved**\n" : "nothing moved\n");
      return;
    }
    out_ << (markdown_ ? "**moved**: " : "moved: ") << cases.size() << " case(s), " << runs.size()
         << " run(s), " << (c.findings.size() - missing) << " finding(s); missing: " << missing
         << "\n";
  }

 private:
  bool markdown_;
  std::ostream& out_;
};

}  // namespace

void write_report(const Comparison& comparison, ReportStyle style, std::ostream& out) {
  // JSON leaves here, since Writer treats every style other than Markdown as plain text.
  if (style == ReportStyle::kJson) {
    write_json_report(comparison, out);
    return;
  }
  Writer writer(style, out);
  writer.heading(comparison);
  const Finding* previous = nullptr;
  // Findings must arrive grouped by case, and by run within a case. Only neighbours are compared,
  // so a case that came up again later would get a second heading.
  for (const Finding& f : comparison.findings) {
    if (previous == nullptr || previous->case_name != f.case_name) {
      writer.case_start(f.case_name);
      // Forces a run line for the new case even when its first finding has the same run number as
      // the last finding of the case before.
      previous = nullptr;
    }
    if (previous == nullptr || previous->run != f.run) {
      writer.run_start(f);
    }
    writer.finding(f);
    previous = &f;
  }
  writer.summary(comparison);
}

}  // namespace compare
