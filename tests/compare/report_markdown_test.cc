// The Markdown report as a CommonMark renderer shows it: every finding's
// sign survives (a line starting "+ " or "- " is no list item), and a diff
// stays in its fenced block whatever backticks its lines hold.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "report.h"
#include "synthetic_records.h"
#include "test_support/read_file.h"

namespace compare {
namespace {

// `markdown` rendered to HTML by the CommonMark renderer the build found.
std::string render(const std::string& markdown) {
  const testing::ScratchFolder scratch;
  const auto in = scratch.path() / "report.md";
  const auto out = scratch.path() / "report.html";
  std::ofstream(in, std::ios::binary) << markdown;
  const std::string command =
      std::string("'") + COMMONMARK_RENDERER + "' '" + in.string() + "' > '" + out.string() + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return test_support::read_file(out).value_or("");
}

std::string unescape_html(std::string text) {
  // The ampersand comes last. Were it first, "&amp;lt;" would become "&lt;" and then "<", though
  // the page shows "&lt;".
  const std::pair<std::string, std::string> entities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}};
  for (const auto& [entity, character] : entities) {
    for (std::size_t at = 0; (at = text.find(entity, at)) != std::string::npos;) {
      text.replace(at, entity.size(), character);
      // Moves past the character just put in, so that "&amp;amp;" ends as "&amp;" and is not
      // unescaped twice.
      at += character.size();
    }
  }
  return text;
}

// The text of every <pre><code class="language-diff"> block.
std::vector<std::string> diff_blocks(const std::string& html) {
  const std::string open = "<pre><code class=\"language-diff\">";
  std::vector<std::string> blocks;
  for (std::size_t at = 0; (at = html.find(open, at)) != std::string::npos;) {
    at += open.size();
    // Searching for the closing tags is reliable because the renderer escapes "<" inside the code,
    // so a diff line cannot contain them literally.
    const std::size_t end = html.find("</code></pre>", at);
    blocks.push_back(unescape_html(html.substr(at, end - at)));
  }
  return blocks;
}

// The case name and the command are fixed and hold stars, underscores and backticks, characters
// that Markdown would act on outside a code span.
Finding finding(Finding::Kind kind, std::size_t run, Key key, std::string old_value,
                std::string new_value) {
  Finding f;
  f.kind = kind;
  f.case_name = "c_*star*_case";
  f.run = run;
  f.command = "kelo poll --id `a`";
  f.key = std::move(key);
  f.old_value = std::move(old_value);
  f.new_value = std::move(new_value);
  return f;
}

TEST(ReportMarkdownTest, RendersWithEverySignAndEveryDiffLineIntact) {
  ASSERT_NE(std::string(COMMONMARK_RENDERER), "")
      << "no CommonMark renderer (cmark or cmark-gfm) was found when the build was configured; "
         "scripts/deps.sh installs it";
  Comparison c;
  c.old_sources = {"old/1", "old/2"};
  c.new_sources = {"new/1", "new/2"};
  c.cases = 1;
  c.findings.push_back(finding(Finding::Kind::kAdded, 1,
                               {Section::kSandbox, "{home}/.zib/new_file.txt", std::string(kKind)},
                               "", "file, 8 bytes"));
  c.findings.push_back(finding(Finding::Kind::kRemoved, 1,
                               {Section::kSandbox, "{home}/old.txt", std::string(kKind)},
                               "file, 3 bytes", ""));
  Finding lines =
      finding(Finding::Kind::kLines, 1, {Section::kStderr, "", std::string(kText)}, "", "");
  Hunk hunk;
  hunk.old_start = hunk.new_start = 1;
  // Both counts are 4 although the hunk has five lines: three context lines belong to both sides,
  // and each side adds one of its own.
  hunk.old_count = hunk.new_count = 4;
  // The bare ``` lines would close a fence of three, and the removed line holds a run of four, so
  // the report has to use five. The changed lines start with a sign of their own, which must
  // survive next to the diff's mark.
  hunk.lines = {{' ', "a", false},
                {' ', "```", false},
                {'-', "- dash ```` four", false},
                {'+', "+ plus `x`", false},
                {' ', "```", false}};
  lines.hunks = {hunk};
  c.findings.push_back(lines);
  // A finding of run 0 after those of run 1: it gets no run line and returns to the outer list
  // level.
  c.findings.push_back(
      finding(Finding::Kind::kChanged, 0, {Section::kOutcome, "", "outcome"}, "passed", "failed"));

  std::ostringstream markdown;
  write_report(c, ReportStyle::kMarkdown, markdown);
  const std::string html = render(markdown.str());

  // These are pieces of HTML, so the arrow's ">" is expected in its escaped form.
  for (const char* shown :
       {"<code>+ {home}/.zib/new_file.txt (file, 8 bytes)</code>",
        "<code>- {home}/old.txt (file, 3 bytes)</code>", "<code>c_*star*_case</code>",
        "<code>kelo poll --id `a`</code>", "<code>outcome: passed -&gt; failed</code>"}) {
    EXPECT_NE(html.find(shown), std::string::npos) << shown << "\n" << markdown.str() << html;
  }
  EXPECT_EQ(html.find("<li></li>"), std::string::npos) << markdown.str() << html;
  // Compares the full list of blocks, so a fence that closed early and split the diff would fail,
  // as would a lost or added space. The doubled "--" and "++" are the diff's mark followed by the
  // line's own sign.
  EXPECT_EQ(
      diff_blocks(html),
      std::vector<std::string>{"@@ -1,4 +1,4 @@\n a\n ```\n-- dash ```` four\n++ plus `x`\n ```\n"})
      << markdown.str() << html;
}

}  // namespace
}  // namespace compare
