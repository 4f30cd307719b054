// The comparison as one JSON document, for CI tooling:
//
//   {"old":[<record folder>...],"new":[...],"noise_measured":true,
//    "warnings":[...],"cases":20,"moved":true,
//    "findings":[{"case":"c","run":1,"command":"kelo list","kind":"lines",
//                 "subject":"stderr","old":"...","new":"...","diff":[...]},...]}
//
// One object per finding. "run" is 0 for the case itself; "kind" is one of
// kind_name()'s names; for "lines", "old" and "new" hold the removed and the
// added lines (joined by line breaks) and "diff" the hunks as a unified
// diff's lines.
#pragma once

#include <ostream>

#include "comparison.h"

namespace compare {

void write_json_report(const Comparison& comparison, std::ostream& out);

}  // namespace compare
