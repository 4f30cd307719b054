#include "text/near_miss.h"

#include <algorithm>

#include "text/text.h"

namespace suite {
namespace {

// The longest line a message quotes whole, and how much of a longer one it
// shows before its match.
constexpr std::size_t kQuotedLine = 200;
constexpr std::size_t kBeforeMatch = 60;
// A needle shorter than this matches too much with one character changed.
constexpr std::size_t kOneEditMinimum = 4;

char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// Characters (UTF-8 lead bytes) before `at`, plus one.
std::size_t column(std::string_view line, std::size_t at) {
  std::size_t count = 1;
  for (std::size_t i = 0; i < at && i < line.size(); ++i) {
    if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) ++count;
  }
  return count;
}

std::string character(char c) { return "'" + printable_line(std::string_view(&c, 1)) + "'"; }

std::string at_column(std::string_view line, std::size_t at) {
  return "at column " + std::to_string(column(line, at));
}

// Calls `visit` with each line of the first kNearMissScanLimit bytes of
// `text`, a carriage return before its line feed left out, until it
// returns true.
template <typename Visit>
bool each_line(std::string_view text, Visit visit) {
  text = text.substr(0, std::min(text.size(), kNearMissScanLimit));
  std::size_t number = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (visit(LineAt{++number, line, 0})) return true;
    start = end + 1;
  }
  return false;
}

// Offset of the first difference when `line` from `at` holds `needle` with
// only its letters' case changed.
std::optional<std::size_t> case_differs(std::string_view line, std::size_t at,
                                        std::string_view needle) {
  std::optional<std::size_t> first;
  for (std::size_t j = 0; j < needle.size(); ++j) {
    const char c = line[at + j];
    if (fold(c) != fold(needle[j])) return std::nullopt;
    if (!first && c != needle[j]) first = at + j;
  }
  return first;
}

// Offset of the first difference when `line` from `at` holds `needle`
// with its runs of whitespace changed, added or dropped.
std::optional<std::size_t> spacing_differs(std::string_view line, std::size_t at,
                                           std::string_view needle) {
  std::optional<std::size_t> first;
  std::size_t k = at;
  std::size_t j = 0;
  while (j < needle.size()) {
    if (is_space(needle[j]) || (k < line.size() && is_space(line[k]))) {
      const std::size_t j0 = j;
      const std::size_t k0 = k;
      while (j < needle.size() && is_space(needle[j])) ++j;
      while (k < line.size() && is_space(line[k])) ++k;
      if (!first && needle.substr(j0, j - j0) != line.substr(k0, k - k0)) first = k0;
      continue;
    }
    if (k >= line.size() || line[k] != needle[j]) return std::nullopt;
    ++k;
    ++j;
  }
  return first;
}

// `line` from `at` holds `needle` with one character replaced, missing or
// added: the difference in words.
std::optional<std::string> one_edit(std::string_view line, std::size_t at,
                                    std::string_view needle) {
  const std::size_t m = needle.size();
  const std::string_view rest = line.substr(at);
  std::size_t p = 0;
  while (p < m && p < rest.size() && rest[p] == needle[p]) ++p;
  if (p == m) return std::nullopt;  // the needle itself
  if (rest.size() >= m && rest.substr(p + 1, m - p - 1) == needle.substr(p + 1)) {
    return "differs " + at_column(line, at + p) + ": " + character(rest[p]) + " where " +
           character(needle[p]) + " was looked for";
  }
  if (p > 0 && rest.size() >= m - 1 && rest.substr(p, m - 1 - p) == needle.substr(p + 1)) {
    return "lacks " + character(needle[p]) + " " + at_column(line, at + p);
  }
  if (p > 0 && rest.size() >= m + 1 && rest.substr(p + 1, m - p) == needle.substr(p)) {
    return "has an extra " + character(rest[p]) + " " + at_column(line, at + p);
  }
  return std::nullopt;
}

std::size_t non_space(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return !is_space(c); }));
}

}  // namespace

std::optional<LineAt> line_containing(std::string_view text, std::string_view needle) {
  // The whole text, however long: a forbidden marker far down a flood is
  // still quoted with its line.
  const std::size_t at = needle.empty() ? std::string_view::npos : text.find(needle);
  if (at == std::string_view::npos) return std::nullopt;
  const std::size_t feed = text.rfind('\n', at);
  const std::size_t start = feed == std::string_view::npos ? 0 : feed + 1;
  std::size_t end = text.find('\n', at + needle.size());
  if (end == std::string_view::npos) end = text.size();
  std::string_view line = text.substr(start, end - start);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  const auto number = static_cast<std::size_t>(
      std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(start), '\n'));
  return LineAt{number + 1, line, at - start};
}

std::optional<NearMiss> near_miss(std::string_view text, std::string_view needle) {
  std::optional<NearMiss> found;
  if (non_space(needle) == 0) return found;
  auto keep = [&](LineAt line, std::size_t at, std::string difference) {
    line.at = at;
    found = NearMiss{line, std::move(difference)};
    return true;
  };
  // Each kind over every line before the next kind: a case difference two
  // lines down is closer than a changed character on the first.
  each_line(text, [&](LineAt line) {
    for (std::size_t i = 0; i + needle.size() <= line.text.size(); ++i) {
      if (const auto first = case_differs(line.text, i, needle)) {
        return keep(line, i, "differs in case " + at_column(line.text, *first));
      }
    }
    return false;
  });
  if (found) return found;
  each_line(text, [&](LineAt line) {
    for (std::size_t i = 0; i < line.text.size(); ++i) {
      if (!is_space(needle.front()) && is_space(line.text[i])) continue;
      if (const auto first = spacing_differs(line.text, i, needle)) {
        return keep(line, i, "differs in whitespace " + at_column(line.text, *first));
      }
    }
    return false;
  });
  if (found || needle.size() < kOneEditMinimum) return found;
  each_line(text, [&](LineAt line) {
    for (std::size_t i = 0; i + needle.size() <= line.text.size() + 1; ++i) {
      if (auto difference = one_edit(line.text, i, needle)) {
        return keep(line, i, std::move(*difference));
      }
    }
    return false;
  });
  return found;
}

std::string quoted(std::string_view text) { return "'" + printable_line(text) + "'"; }

std::string quoted_line(const LineAt& line) {
  const std::string_view text = line.text;
  if (text.size() <= kQuotedLine) return quoted(text);
  const std::size_t start =
      line.at > kBeforeMatch ? utf8_cut(text, line.at - kBeforeMatch, CutToward::kStart) : 0;
  const std::size_t end = start + kQuotedLine >= text.size()
                              ? text.size()
                              : utf8_cut(text, start + kQuotedLine, CutToward::kStart);
  return "'" + std::string(start > 0 ? "..." : "") +
         printable_line(text.substr(start, end - start)) + (end < text.size() ? "..." : "") + "'";
}

namespace {

std::string near_miss_lines(const NearMiss& miss, std::string_view where) {
  return "\nclosest: " + std::string(where) + ", line " + std::to_string(miss.line.number) + ": " +
         quoted_line(miss.line) + "\n  " + miss.difference;
}

std::string nothing_close(const NamedStream& first, const NamedStream& second) {
  if (first.text.empty() && second.text.empty()) {
    return "\nnothing close: " + std::string(first.name) + " and " + std::string(second.name) +
           " are both empty";
  }
  return "\nnothing close to it on " + std::string(first.name) + " or " + std::string(second.name);
}

}  // namespace

std::string closest_of(std::string_view needle, const NamedStream& first,
                       const NamedStream& second) {
  if (const auto miss = near_miss(first.text, needle)) return near_miss_lines(*miss, first.name);
  if (const auto miss = near_miss(second.text, needle)) {
    return near_miss_lines(*miss, second.name);
  }
  return nothing_close(first, second);
}

std::string where_else(std::string_view needle, const NamedStream& looked_in,
                       const NamedStream& other) {
  std::string lines = "\nlooked for: " + quoted(needle) + " on " + std::string(looked_in.name);
  if (const auto line = line_containing(other.text, needle)) {
    return lines + "\nfound on " + std::string(other.name) + ", not " +
           std::string(looked_in.name) + ", line " + std::to_string(line->number) + ": " +
           quoted_line(*line);
  }
  if (const auto miss = near_miss(looked_in.text, needle)) {
    return lines + near_miss_lines(*miss, looked_in.name);
  }
  if (const auto miss = near_miss(other.text, needle)) {
    return lines +
           near_miss_lines(*miss, std::string(other.name) + ", not " + std::string(looked_in.name));
  }
  return lines + nothing_close(looked_in, other);
}

}  // namespace suite
