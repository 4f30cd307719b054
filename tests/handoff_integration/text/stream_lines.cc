/*
 * Turns the text of a captured stream into the lines a failure message quotes. One path looks up a
 * line holding a needle; the other collects a bounded tail of lines, newest first, prints the last
 * non-blank ones in stream order, then looks further back for an error-like line. Each piece of
 * text starts with its own line feed, so results can be joined directly.
 */
#include "text/stream_lines.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

namespace suite {
namespace {

// Matches substrings, not whole words, so "aborted" and "0 failed" both count; the words listed
// must be lower case because only the line is lowered.
bool reads_like_error(std::string_view line) {
  std::string lower(line);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  static constexpr std::array<std::string_view, 7> kWords = {
      "error", "exception", "traceback", "panic", "fatal", "abort", "failed"};
  return std::any_of(kWords.begin(), kWords.end(),
                     [&](std::string_view word) { return lower.find(word) != std::string::npos; });
}

// The last `count` lines of `text` (a final line feed ends the last line,
// a carriage return before it is left out), the last first, numbered from
// the start of the text.
std::vector<LineAt> last_lines(std::string_view text, std::size_t count) {
  std::vector<LineAt> lines;
  std::size_t end = text.size();
  if (end > 0 && text[end - 1] == '\n') --end;
  std::vector<std::string_view> backwards;
  while (backwards.size() < count) {
    // With end at 0, end - 1 would wrap round and rfind would search the whole text again; "\nb"
    // gets here after "b" and yields its empty first line.
    const std::size_t feed = end == 0 ? std::string_view::npos : text.rfind('\n', end - 1);
    const std::size_t from = feed == std::string_view::npos ? 0 : feed + 1;
    std::string_view line = text.substr(from, end - from);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    backwards.push_back(line);
    if (feed == std::string_view::npos) break;
    end = feed;
  }
  // Number them: the whole text's line count, counted once.
  std::size_t total = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  // "a\nb" holds one line feed but two lines, so its last line is number 2.
  if (!text.empty() && text.back() != '\n') ++total;
  for (std::size_t i = 0; i < backwards.size(); ++i) {
    lines.push_back(LineAt{total - i, backwards[i], 0});
  }
  return lines;
}

std::string numbered(const LineAt& line) {
  return "\n  " + std::to_string(line.number) + ": " + quoted_line(line);
}

std::string ends_of(const NamedStream& stream) {
  const std::vector<LineAt> lines = last_lines(stream.text, kErrorLookBack);
  std::vector<const LineAt*> shown;
  for (const LineAt& line : lines) {
    if (shown.size() == kEndLines) break;
    if (line.text.find_first_not_of(" \t") != std::string_view::npos) shown.push_back(&line);
  }
  if (shown.empty()) return "\n" + std::string(stream.name) + ": empty";
  std::string text = "\n" + std::string(stream.name) + " ends:";
  for (auto line = shown.rbegin(); line != shown.rend(); ++line) text += numbered(**line);
  for (const LineAt& line : lines) {
    // shown.back() is the earliest line shown: with 10, 9 and 8 shown, the search begins at 7 and
    // takes the first hit, the one nearest the end.
    if (line.number < shown.back()->number && reads_like_error(line.text)) {
      return text + "\n  last error line before them:" + numbered(line);
    }
  }
  return text;
}

}  // namespace

std::string found_on(std::string_view needle, const NamedStream& stream) {
  const auto line = line_containing(stream.text, needle);
  if (!line) return "\n" + quoted(needle) + " is not on " + std::string(stream.name);
  return "\nfound " + quoted(needle) + " on " + std::string(stream.name) + ", line " +
         std::to_string(line->number) + ": " + quoted_line(*line);
}

std::string stream_ends(const NamedStream& first, const NamedStream& second) {
  return ends_of(first) + ends_of(second);
}

}  // namespace suite
