#include "line_template.h"

#include <algorithm>
#include <cstdint>

namespace compare {
namespace {

// Past this many cells the middle of two texts is not aligned line by line:
// it is reported as removed and added whole, which is still correct.
constexpr std::size_t kAlignmentCellLimit = std::size_t{16} << 20;

// A line that pairs with any line: one only some samples have, or one whose
// samples do not even split into the same tokens.
bool wildcard(const TemplateLine& line) {
  return line.kind == LineKind::kOptional || (line.kind == LineKind::kVaries && line.mask.whole());
}

bool literal(const TemplateLine& line) { return line.kind == LineKind::kLiteral; }

TemplateLine literal_line(const std::string& text) {
  return {text, LineKind::kLiteral, literal_mask(text)};
}

// How well two lines match: equal literals best, lines that agree in every
// token that varies on neither side or two wildcards next, a wildcard
// against another line last; 0 means they cannot be paired.
int match_score(const TemplateLine& a, const TemplateLine& b) {
  if (!wildcard(a) && !wildcard(b)) {
    if (literal(a) && literal(b)) {
      return a.text == b.text ? 3 : 0;
    }
    return agree(a.mask, b.mask) ? 2 : 0;
  }
  return wildcard(a) && wildcard(b) ? 2 : 1;
}

// A step of the alignment: a line of `a` paired with one of `b`, or a line
// of one side alone (the other index is npos).
struct Step {
  std::size_t a;
  std::size_t b;
};
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// The alignment with the highest total score (a weighted longest common
// subsequence), as the list of steps in order.
std::vector<Step> align(const LineTemplate& a, const LineTemplate& b) {
  // Equal literals at both ends pair as they are; anything looser is left
  // to the alignment, which may find it a better partner further on.
  std::size_t head = 0;
  while (head < a.size() && head < b.size() && match_score(a[head], b[head]) == 3) {
    ++head;
  }
  std::size_t tail = 0;
  while (tail < a.size() - head && tail < b.size() - head &&
         match_score(a[a.size() - 1 - tail], b[b.size() - 1 - tail]) == 3) {
    ++tail;
  }
  const std::size_t n = a.size() - head - tail;
  const std::size_t m = b.size() - head - tail;
  std::vector<Step> steps;
  for (std::size_t i = 0; i < head; ++i) {
    steps.push_back({i, i});
  }
  if (n * m <= kAlignmentCellLimit) {
    // score[i][j]: best total for a[head+i..] against b[head+j..].
    std::vector<std::uint32_t> score((n + 1) * (m + 1), 0);
    const auto at = [&](std::size_t i, std::size_t j) -> std::uint32_t& {
      return score[i * (m + 1) + j];
    };
    for (std::size_t i = n; i-- > 0;) {
      for (std::size_t j = m; j-- > 0;) {
        const int s = match_score(a[head + i], b[head + j]);
        const std::uint32_t paired = s > 0 ? at(i + 1, j + 1) + static_cast<std::uint32_t>(s) : 0;
        at(i, j) = std::max({paired, at(i + 1, j), at(i, j + 1)});
      }
    }
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < n && j < m) {
      const int s = match_score(a[head + i], b[head + j]);
      if (s > 0 && at(i, j) == at(i + 1, j + 1) + static_cast<std::uint32_t>(s)) {
        steps.push_back({head + i++, head + j++});
      } else if (at(i + 1, j) >= at(i, j + 1)) {
        steps.push_back({head + i++, kNone});
      } else {
        steps.push_back({kNone, head + j++});
      }
    }
    for (; i < n; ++i) {
      steps.push_back({head + i, kNone});
    }
    for (; j < m; ++j) {
      steps.push_back({kNone, head + j});
    }
  } else {
    for (std::size_t i = 0; i < n; ++i) {
      steps.push_back({head + i, kNone});
    }
    for (std::size_t j = 0; j < m; ++j) {
      steps.push_back({kNone, head + j});
    }
  }
  for (std::size_t k = 0; k < tail; ++k) {
    steps.push_back({a.size() - tail + k, b.size() - tail + k});
  }
  return steps;
}

// Calls `gap(first, last)` for every run of unpaired steps and `pair(step)`
// for every paired one, in order.
template <class Pair, class Gap>
void walk(const std::vector<Step>& steps, Pair pair, Gap gap) {
  for (std::size_t k = 0; k < steps.size();) {
    if (steps[k].a != kNone && steps[k].b != kNone) {
      pair(steps[k++]);
      continue;
    }
    std::size_t end = k;
    while (end < steps.size() && (steps[end].a == kNone || steps[end].b == kNone)) {
      ++end;
    }
    gap(k, end);
    k = end;
  }
}

}  // namespace

LineTemplate merge_samples(const std::vector<std::vector<std::string>>& samples) {
  LineTemplate merged;
  if (samples.empty()) {
    return merged;
  }
  for (const std::string& line : samples.front()) {
    merged.push_back(literal_line(line));
  }
  for (std::size_t s = 1; s < samples.size(); ++s) {
    LineTemplate sample;
    for (const std::string& line : samples[s]) {
      sample.push_back(literal_line(line));
    }
    const std::vector<Step> steps = align(merged, sample);
    LineTemplate next;
    walk(
        steps, [&](const Step& step) { next.push_back(merged[step.a]); },
        [&](std::size_t first, std::size_t last) {
          // Lines of the gap, paired by position: the same place with other
          // text varies; what only one of the two has is optional.
          std::vector<std::size_t> ours, theirs;
          for (std::size_t k = first; k < last; ++k) {
            (steps[k].a != kNone ? ours.push_back(steps[k].a) : theirs.push_back(steps[k].b));
          }
          const std::size_t both = std::min(ours.size(), theirs.size());
          for (std::size_t k = 0; k < ours.size(); ++k) {
            TemplateLine line = merged[ours[k]];
            if (k >= both) {
              line.kind = LineKind::kOptional;
            } else if (line.kind != LineKind::kOptional) {
              line.kind = LineKind::kVaries;
              line.mask = widen(std::move(line.mask), sample[theirs[k]].text);
            }
            next.push_back(std::move(line));
          }
          for (std::size_t k = both; k < theirs.size(); ++k) {
            TemplateLine line = sample[theirs[k]];
            line.kind = LineKind::kOptional;
            next.push_back(std::move(line));
          }
        });
    merged = std::move(next);
  }
  return merged;
}

std::vector<Hunk> diff_templates(const LineTemplate& old_side, const LineTemplate& new_side,
                                 std::size_t context) {
  // The whole diff as lines, each with its position on both sides.
  struct Row {
    DiffLine line;
    std::size_t old_line;  // template lines before this one, on each side
    std::size_t new_line;
  };
  std::vector<Row> rows;
  std::size_t o = 0;
  std::size_t n = 0;
  const std::vector<Step> steps = align(old_side, new_side);
  walk(
      steps,
      [&](const Step& step) {
        const TemplateLine& line = new_side[step.b];
        rows.push_back({{' ', line.text, !literal(line) || !literal(old_side[step.a])}, o++, n++});
      },
      [&](std::size_t first, std::size_t last) {
        // The gap's old lines first, then its new ones, as a unified diff
        // shows them.
        for (const bool old_lines : {true, false}) {
          for (std::size_t k = first; k < last; ++k) {
            const std::size_t index = old_lines ? steps[k].a : steps[k].b;
            if (index == kNone) {
              continue;
            }
            const TemplateLine& line = (old_lines ? old_side : new_side)[index];
            if (line.kind != LineKind::kOptional) {
              rows.push_back(
                  {{old_lines ? '-' : '+', line.text, line.kind == LineKind::kVaries}, o, n});
            }
            ++(old_lines ? o : n);
          }
        }
      });

  std::vector<Hunk> hunks;
  for (std::size_t k = 0; k < rows.size();) {
    if (rows[k].line.mark == ' ') {
      ++k;
      continue;
    }
    // A hunk: the changed rows and `context` rows either side; changes whose
    // contexts would touch share a hunk, so no row is shown twice.
    const std::size_t first = k >= context ? k - context : 0;
    std::size_t last = k;
    for (std::size_t j = k; j < rows.size() && j <= last + 2 * context + 1; ++j) {
      if (rows[j].line.mark != ' ') {
        last = j;
      }
    }
    const std::size_t end = std::min(rows.size(), last + context + 1);
    Hunk hunk;
    hunk.old_start = rows[first].old_line + 1;
    hunk.new_start = rows[first].new_line + 1;
    for (std::size_t j = first; j < end; ++j) {
      hunk.lines.push_back(rows[j].line);
      if (rows[j].line.mark != '+') {
        ++hunk.old_count;
      }
      if (rows[j].line.mark != '-') {
        ++hunk.new_count;
      }
    }
    hunks.push_back(std::move(hunk));
    k = end;
  }
  return hunks;
}

std::vector<VariabilityChange> variability_changes(const LineTemplate& old_side,
                                                   const LineTemplate& new_side) {
  std::vector<VariabilityChange> changes;
  for (const Step& step : align(old_side, new_side)) {
    if (step.a == kNone || step.b == kNone) {
      continue;
    }
    const TemplateLine& a = old_side[step.a];
    const TemplateLine& b = new_side[step.b];
    if (a.kind == LineKind::kOptional || b.kind == LineKind::kOptional ||
        (literal(a) && literal(b)) || (a.mask.whole() && b.mask.whole())) {
      continue;
    }
    bool new_varies_more = b.mask.whole();
    if (a.mask.whole() == b.mask.whole()) {
      // Paired without a wildcard, so both have as many tokens.
      if (a.mask.varies == b.mask.varies) {
        continue;
      }
      for (std::size_t i = 0; i < b.mask.varies.size(); ++i) {
        new_varies_more = new_varies_more || (b.mask.varies[i] && !a.mask.varies[i]);
      }
    }
    changes.push_back({a.text, b.text, new_varies_more});
  }
  return changes;
}

std::string hunk_header(const Hunk& hunk) {
  const auto range = [](std::size_t start, std::size_t count) {
    // An empty range names the line before it, as unified diffs do.
    std::string text = std::to_string(count == 0 ? start - 1 : start);
    if (count != 1) {
      text += "," + std::to_string(count);
    }
    return text;
  };
  return "@@ -" + range(hunk.old_start, hunk.old_count) + " +" +
         range(hunk.new_start, hunk.new_count) + " @@";
}

}  // namespace compare
