// The comparison as a person reads it: case by case, run by run, plain
// text or Markdown for a review comment; or as JSON for CI tooling.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "comparison.h"

namespace compare {

enum class ReportStyle { kPlain, kMarkdown, kJson };

// The report's first line when a side has fewer than two records.
inline constexpr std::string_view kNoiseNotMeasured =
    "noise could not be measured: a side has fewer than two records, so every difference is "
    "reported, noise included";

// What a finding is about: "stderr", "{home}/.zib/x/info.json: json /pid",
// "outcome", ...
std::string finding_subject(const Finding& finding);

// Writes the report; its last line says whether anything moved.
void write_report(const Comparison& comparison, ReportStyle style, std::ostream& out);

}  // namespace compare
