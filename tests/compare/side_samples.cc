/*
 * Sorts the records of one side by how far each got in a case, then reduces what they observed to
 * one state per key. case_samples does the sorting and keeps pointers into the record sets it is
 * given, so these must outlive the result and stay unchanged. The observations drawn from it go to
 * fact_state and text_state, which compare the number of samples holding a key with the number of
 * samples.
 */
#include "side_samples.h"

#include <algorithm>

namespace compare {

// A complete record counts for any run, since having fewer runs shows that the run did not happen.
// With two complete records of 1 run and a stopped one of 2, reached(2) is 3 while observations(2)
// holds one sample.
std::size_t CaseSamples::reached(std::size_t run) const {
  const auto count = std::ranges::count_if(stopped, [run](const auto& source_record) {
    return source_record.second->runs.size() >= run;
  });
  return complete.size() + static_cast<std::size_t>(count);
}

// Runs count from 1, so 0 must not be passed: it would index before the first run.
std::vector<Observation> CaseSamples::observations(std::size_t run) const {
  std::vector<Observation> samples;
  const auto take = [&](const CaseRecord& record) {
    if (record.runs.size() >= run) {
      samples.push_back(observe_run(record.runs[run - 1]));
      if (const auto scale = duration_scale.find(&record); scale != duration_scale.end()) {
        samples.back().duration_scale = scale->second;
      }
    }
  };
  for (const CaseRecord* record : complete) {
    take(*record);
  }
  for (const auto& [source, record] : stopped) {
    take(*record);
  }
  return samples;
}

std::vector<Observation> CaseSamples::outcomes() const {
  std::vector<Observation> samples;
  for (const CaseRecord* record : complete) {
    samples.push_back(observe_outcome(*record->outcome));
  }
  return samples;
}

std::size_t CaseSamples::most_runs() const {
  std::size_t most = 0;
  for (const CaseRecord* record : complete) {
    most = std::max(most, record->runs.size());
  }
  for (const auto& [source, record] : stopped) {
    most = std::max(most, record->runs.size());
  }
  return most;
}

CaseSamples case_samples(const std::vector<RecordSet>& side, const std::string& case_name,
                         const std::vector<double>& scales) {
  CaseSamples samples;
  for (std::size_t i = 0; i < side.size(); ++i) {
    const RecordSet& set = side[i];
    const auto it = set.cases.find(case_name);
    // With no scales given, no entry is made and observations() leaves the sample's own
    // duration_scale alone.
    if (it != set.cases.end() && i < scales.size()) {
      samples.duration_scale[&it->second] = scales[i];
    }
    if (it == set.cases.end()) {
      samples.unrecorded.push_back(set.source);
    } else if (it->second.outcome) {
      samples.complete.push_back(&it->second);
    } else {
      samples.stopped.emplace_back(set.source, &it->second);
    }
  }
  return samples;
}

FactState fact_state(const std::vector<Observation>& samples, const Key& key) {
  FactState state;
  std::size_t found = 0;
  for (const Observation& sample : samples) {
    const auto it = sample.facts.find(key);
    if (it == sample.facts.end()) {
      continue;
    }
    ++found;
    if (std::ranges::find(state.values, it->second) == state.values.end()) {
      state.values.push_back(it->second);
    }
  }
  if (found == 0) {
    return {};
  }
  // Missing from some samples outweighs differing values, so the values gathered so far are
  // dropped.
  if (found < samples.size()) {
    return {Presence::kVolatile, {}, {}};
  }
  // Samples a, b, a give the values {a, b} and kVaries.
  if (state.values.size() > 1) {
    state.presence = Presence::kVaries;
    return state;
  }
  state.presence = Presence::kStable;
  state.value = state.values.front();
  state.values.clear();
  return state;
}

TextState text_state(const std::vector<Observation>& samples, const Key& key) {
  std::vector<std::vector<std::string>> texts;
  for (const Observation& sample : samples) {
    const auto it = sample.texts.find(key);
    if (it != sample.texts.end()) {
      texts.push_back(it->second);
    }
  }
  if (texts.empty()) {
    return {Presence::kAbsent, {}};
  }
  if (texts.size() < samples.size()) {
    return {Presence::kVolatile, {}};
  }
  return {Presence::kStable, merge_samples(texts)};
}

}  // namespace compare
