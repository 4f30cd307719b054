// What one side holds for one case: the records that reached each run and
// what they observed, and which records stopped short of it.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "line_template.h"
#include "observations.h"
#include "record_set.h"

namespace compare {

struct CaseSamples {
  // Records whose suite ended the case (they have its outcome).
  std::vector<const CaseRecord*> complete;
  // Records of a suite stopped during the case, and where they came from.
  std::vector<std::pair<std::string, const CaseRecord*>> stopped;
  // Sources of the records that have no file for the case at all.
  std::vector<std::string> unrecorded;
  // Each record's Observation::duration_scale (1 where absent).
  std::map<const CaseRecord*, double> duration_scale;

  // How many records can say whether run `run` (from 1) happened.
  std::size_t reached(std::size_t run) const;
  // The observations of run `run` in the records that have it.
  std::vector<Observation> observations(std::size_t run) const;
  // The outcome observations of the complete records.
  std::vector<Observation> outcomes() const;
  // The most runs any record of the side has.
  std::size_t most_runs() const;
};

// `scales` holds one factor per record of the side, or is empty.
CaseSamples case_samples(const std::vector<RecordSet>& side, const std::string& case_name,
                         const std::vector<double>& scales = {});

// A piece as the records of one side see it: missing from all of them,
// the same in all of them, in all of them with values that differ, or in
// some of them only.
enum class Presence { kAbsent, kStable, kVaries, kVolatile };

struct FactState {
  Presence presence = Presence::kAbsent;
  std::string value;                // when stable
  std::vector<std::string> values;  // when it varies: each value once, in record order
};

FactState fact_state(const std::vector<Observation>& samples, const Key& key);

struct TextState {
  Presence presence = Presence::kAbsent;  // never kVaries: lines vary one by one
  LineTemplate lines;                     // when stable (every record has the text)
};

TextState text_state(const std::vector<Observation>& samples, const Key& key);

}  // namespace compare
