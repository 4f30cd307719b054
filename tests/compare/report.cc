#include "report.h"

#include <set>
#include <string>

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

std::string value_or_none(const std::string& value) { return value.empty() ? "(none)" : value; }

// "stderr", "{home}/.zib/x/info.json: json /pid", "outcome", ...
std::string subject(const Finding& f) {
  if (f.key.section == Section::kSandbox) {
    return f.key.detail == kKind ? f.key.item : f.key.item + ": " + f.key.detail;
  }
  if (f.key.detail == kText) {
    return std::string(section_name(f.key.section));
  }
  return f.key.detail;
}

// The finding's own lines, without indentation.
std::vector<std::string> body(const Finding& f) {
  switch (f.kind) {
    case Finding::Kind::kMissing:
      return {"missing: " + f.old_value};
    case Finding::Kind::kRunOnlyOld:
      return {"only in the old records"};
    case Finding::Kind::kRunOnlyNew:
      return {"only in the new records"};
    case Finding::Kind::kAdded:
      return {"+ " + subject(f) +
              (f.key.detail == kKind ? " (" + f.new_value + ")" : " added: " + f.new_value)};
    case Finding::Kind::kRemoved:
      return {"- " + subject(f) +
              (f.key.detail == kKind ? " (" + f.old_value + ")" : " removed: " + f.old_value)};
    case Finding::Kind::kLines: {
      std::vector<std::string> lines = {subject(f) + ":"};
      std::size_t shown = 0;
      std::size_t hidden = 0;
      for (const Hunk& hunk : f.hunks) {
        if (shown >= kShownDiffLines) {
          hidden += hunk.lines.size();
          continue;
        }
        lines.push_back(hunk_header(hunk));
        for (const DiffLine& line : hunk.lines) {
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
    default:
      return {subject(f) + ": " + value_or_none(f.old_value) + " -> " + value_or_none(f.new_value)};
  }
}

class Writer {
 public:
  Writer(ReportStyle style, std::ostream& out)
      : markdown_(style == ReportStyle::kMarkdown), out_(out) {}

  void heading(const Comparison& c) {
    out_ << (markdown_ ? "## kelo_compare\n\n" : "kelo_compare\n");
    out_ << (markdown_ ? "- old: " : "  old: ") << c.old_sources.size()
         << " record(s): " << join(c.old_sources) << "\n";
    out_ << (markdown_ ? "- new: " : "  new: ") << c.new_sources.size()
         << " record(s): " << join(c.new_sources) << "\n";
    out_ << (markdown_ ? "- " : "  ") << c.cases
         << " cases; a value that differs between the records of one side is not reported\n";
  }

  void case_start(const std::string& name) {
    out_ << (markdown_ ? "\n### `" + name + "`\n\n" : "\ncase " + name + "\n");
  }

  void run_start(const Finding& f) {
    if (f.run == 0) {
      return;
    }
    const std::string label = "run " + std::to_string(f.run) + ": " + f.command;
    out_ << (markdown_ ? "- **run " + std::to_string(f.run) + "**: `" + f.command + "`\n"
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
    const std::string item = f.run == 0 ? "- " : "  - ";
    const std::string inner = f.run == 0 ? "  " : "    ";
    out_ << item << lines.front() << "\n";
    if (lines.size() == 1) {
      return;
    }
    out_ << inner << "```diff\n";
    for (std::size_t i = 1; i < lines.size(); ++i) {
      out_ << inner << lines[i] << "\n";
    }
    out_ << inner << "```\n";
  }

  void summary(const Comparison& c) {
    std::set<std::string> cases;
    std::set<std::pair<std::string, std::size_t>> runs;
    std::size_t missing = 0;
    for (const Finding& f : c.findings) {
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
  Writer writer(style, out);
  writer.heading(comparison);
  const Finding* previous = nullptr;
  for (const Finding& f : comparison.findings) {
    if (previous == nullptr || previous->case_name != f.case_name) {
      writer.case_start(f.case_name);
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
