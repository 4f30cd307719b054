// The types of the fields of a record's lines. A line that is valid JSON
// but holds a field of another type than the suite writes (an array where a
// folder's object belongs, a number where true or false does) is refused
// with the field named, before anything reads it.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace compare {

// Throws RecordError "<place>: <field>: <what is wrong>" for the first field
// of a run's line (see record/run_line.h in the suite) of a wrong type.
// Fields it does not know are left alone: a newer suite may add some.
void check_run_fields(const nlohmann::ordered_json& run, const std::string& place);

// The same for a case's outcome line.
void check_outcome_fields(const nlohmann::ordered_json& outcome, const std::string& place);

}  // namespace compare
