// The comparison as a person reads it: case by case, run by run, plain
// text or Markdown for a review comment.
#pragma once

#include <ostream>

#include "comparison.h"

namespace compare {

enum class ReportStyle { kPlain, kMarkdown };

// Writes the report; its last line says whether anything moved.
void write_report(const Comparison& comparison, ReportStyle style, std::ostream& out);

}  // namespace compare
