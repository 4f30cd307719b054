// Texts (a stream, a small file, a failure message) compared line by line,
// with the noise of each side measured first.
//
// The samples of one side (the same stream in each record of that side) are
// merged into a template: a line that is the same in every sample stays a
// literal; a line whose text differs between samples at the same place
// becomes "varies"; a line that only some samples have becomes "optional".
// Noise is measured below the line: a varying line keeps its tokens
// (line_tokens.h) and marks the positions that differ (a pid, a
// timestamp), so it pairs only with a line that agrees everywhere else. The
// templates of the two sides are then aligned, and only literal lines, or
// lines every sample of a side has, that the other side lacks are
// reported. A pid on one line therefore never hides a line added elsewhere
// nor the rewording of its own line, and never shows up as a change itself.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "line_tokens.h"

namespace compare {

enum class LineKind {
  kLiteral,   // the same in every sample
  kVaries,    // in every sample, with text that differs between them
  kOptional,  // in some samples only
};

struct TemplateLine {
  std::string text;  // as the first sample that had the line wrote it
  LineKind kind = LineKind::kLiteral;
  // The line's tokens and, for a varying line, which of them vary (all of
  // it when its samples split differently).
  TokenMask mask;
};

using LineTemplate = std::vector<TemplateLine>;

// The template of one side's samples (at least one).
LineTemplate merge_samples(const std::vector<std::vector<std::string>>& samples);

struct DiffLine {
  char mark;  // ' ' context, '-' only in the old side, '+' only in the new side
  std::string text;
  bool varies;  // the line's text differs between the records of its side
};

// One hunk of a unified diff; line numbers count template lines from 1.
struct Hunk {
  std::size_t old_start = 0;
  std::size_t old_count = 0;
  std::size_t new_start = 0;
  std::size_t new_count = 0;
  std::vector<DiffLine> lines;
};

// The lines one side has and the other lacks, with `context` lines around
// them; empty when the templates agree. Optional lines are never reported.
std::vector<Hunk> diff_templates(const LineTemplate& old_side, const LineTemplate& new_side,
                                 std::size_t context = 2);

// A line both sides have, in the same place, that varies between the
// records of one side and not of the other (or varies in other tokens):
// a pid that was 0 and is now a live pid, an id that became regenerated.
struct VariabilityChange {
  std::string old_text;  // as the first sample of each side wrote it
  std::string new_text;
  bool became_variable;  // false: it stopped varying
};

std::vector<VariabilityChange> variability_changes(const LineTemplate& old_side,
                                                   const LineTemplate& new_side);

// "@@ -1,2 +1,3 @@"
std::string hunk_header(const Hunk& hunk);

}  // namespace compare
