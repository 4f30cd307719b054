/*
 * Compares two sides of recorded suite runs and lists what moved between them, leaving out what
 * already varies within a side. compare_sides collects the suite warnings, the names of all cases
 * and one duration scale per record; the scales come first because each case's samples are built
 * with them. compare_case then reports records that stopped early and pairs the two sides' runs by
 * number. For each pair compare_observations judges facts and texts and compare_durations judges
 * time. Findings are appended to one vector, case by case in name order. kind_name and
 * summary_line put a finding into words and take no part in the judging.
 */
#include "comparison.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <optional>
#include <set>
#include <tuple>
#include <utility>

#include "side_samples.h"

namespace compare {
namespace {

using Json = nlohmann::ordered_json;

bool is_stream(Section section) {
  return section == Section::kStdout || section == Section::kStderr;
}

// compare cuts the length to what the text has, so a text shorter than the prefix is unequal and
// does not throw.
bool starts_with(const std::string& text, std::string_view prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// Member orders differ only when the members both sides have come in
// another order; a member added or removed is reported on its own.
bool same_relative_order(const std::string& old_names, const std::string& new_names) {
  // The names arrive as the text of a JSON array. With exceptions turned off, text that does not
  // parse gives a discarded value, which is not an array, and the plain texts are compared
  // instead.
  const Json a = Json::parse(old_names, nullptr, false);
  const Json b = Json::parse(new_names, nullptr, false);
  if (!a.is_array() || !b.is_array()) {
    return old_names == new_names;
  }
  // Keeps the names of `from` that `other` has too, in the order of `from`. For ["a","b","c"] and
  // ["a","x","c"] both calls give a, c: same order. For ["a","b","c"] and ["c","a"] they give a, c
  // and c, a: the order changed.
  const auto common = [](const Json& from, const Json& other) {
    std::vector<Json> kept;
    for (const Json& name : from) {
      if (std::ranges::find(other, name) != other.end()) {
        kept.push_back(name);
      }
    }
    return kept;
  };
  return common(a, b) == common(b, a);
}

// The values a fact took on a side where it varies.
std::string join_values(const std::vector<std::string>& values) {
  std::string text;
  for (const std::string& value : values) {
    text += (text.empty() ? "" : " | ") + value;
  }
  return text;
}

std::string milliseconds(double ms) {
  // snprintf cuts the text to the buffer and ends it with a null, so an absurdly long duration is
  // shortened and does not overflow. 4.3 is shown as "4.3 ms", 250.4 as "250 ms".
  char text[32];
  (void)std::snprintf(text, sizeof text, ms < 10 ? "%.1f ms" : "%.0f ms", ms);
  return text;
}

// Sorts a copy, because callers go on using their vectors in record order. {10, 30, 20} gives 20
// and {10, 20} gives 15. `values` must hold at least one number: for an empty vector mid - 1 would
// wrap around.
double median(std::vector<double> values) {
  std::ranges::sort(values);
  const std::size_t mid = values.size() / 2;
  return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// {10, 30, 20} becomes "median 20 ms (10 ms to 30 ms)"; a single value has no spread to show. Like
// median, it needs at least one value.
std::string duration_text(const std::vector<double>& values) {
  const auto [low, high] = std::ranges::minmax(values);
  std::string text = "median " + milliseconds(median(values));
  if (values.size() > 1) {
    text += " (" + milliseconds(low) + " to " + milliseconds(high) + ")";
  }
  return text;
}

// Adds a finding for the durations when they moved beyond their noise and
// beyond what a difference in the machine's speed can explain.
void compare_durations(const std::vector<Observation>& old_obs,
                       const std::vector<Observation>& new_obs, Finding base,
                       std::vector<Finding>& out) {
  // A run of a record made on a slower or faster machine would have taken,
  // on the comparison's, anything between its duration as measured (all
  // waiting, which load does not stretch) and its duration scaled (all
  // work): its duration lies in that range.
  struct Range {
    double low, high;
  };
  // a and b keep the durations as measured, for the finding's text; ra and rb hold the ranges that
  // decide whether there is a finding at all.
  std::vector<double> a, b;
  std::vector<Range> ra, rb;
  for (const auto& [obs, values, ranges] :
       {std::tuple{&old_obs, &a, &ra}, std::tuple{&new_obs, &b, &rb}}) {
    for (const Observation& o : *obs) {
      if (o.duration_ms) {
        values->push_back(*o.duration_ms);
        // The scale may lie on either side of 1, hence the min and max: 100 ms with scale 0.5
        // gives the range 50 to 100, with scale 2 the range 100 to 200. A scale of 1 leaves a
        // single point.
        const double scaled = *o.duration_ms * o.duration_scale;
        ranges->push_back({std::min(*o.duration_ms, scaled), std::max(*o.duration_ms, scaled)});
      }
    }
  }
  if (a.empty() || b.empty()) {
    return;
  }
  // The thresholds hold between the two sides' ranges, not only between
  // their medians: the fastest run of the slower side must still be more
  // than kDurationRatio times and kDurationMargin slower than the slowest
  // run of the faster side. How far one side's runs spread is its noise.
  const auto slower = [](const std::vector<Range>& slow, const std::vector<Range>& fast) {
    // For slow ranges 200-220 and 180-210 against a fast range 90-100 this compares 180 with 100:
    // the gap of 80 must exceed the margin and 180 must exceed the ratio times 100. The margin
    // keeps tiny runs with a large ratio out, the ratio keeps out long runs that differ by a small
    // share.
    const double slow_side_fastest = std::ranges::min(slow, {}, &Range::low).low;
    const double fast_side_slowest = std::ranges::max(fast, {}, &Range::high).high;
    return slow_side_fastest - fast_side_slowest > static_cast<double>(kDurationMargin.count()) &&
           slow_side_fastest > kDurationRatio * fast_side_slowest;
  };
  // Both directions are tried, so a run that became faster is reported like one that became
  // slower. Ranges that overlap satisfy neither.
  if (!slower(rb, ra) && !slower(ra, rb)) {
    return;
  }
  base.kind = Finding::Kind::kDuration;
  base.key = {Section::kEnd, "", "duration"};
  base.old_value = duration_text(a);
  base.new_value = duration_text(b);
  out.push_back(std::move(base));
}

// Findings for the facts and texts of one run (or of the case's outcome).
void compare_observations(const std::vector<Observation>& old_obs,
                          const std::vector<Observation>& new_obs, const Finding& base,
                          std::vector<Finding>& out) {
  // The keys of both sides are joined, so a fact or text that one side lacks is still looked at
  // and can show up as added or removed.
  std::set<Key> fact_keys, text_keys;
  for (const auto* side : {&old_obs, &new_obs}) {
    for (const Observation& o : *side) {
      for (const auto& [key, value] : o.facts) {
        fact_keys.insert(key);
      }
      for (const auto& [key, lines] : o.texts) {
        text_keys.insert(key);
      }
    }
  }
  // A side of one record cannot vary: what varies on the other side is
  // then not a change of variability, only noise that cannot be measured.
  const bool noise_measured = old_obs.size() >= 2 && new_obs.size() >= 2;
  std::vector<Finding> found;
  for (const Key& key : fact_keys) {
    const FactState a = fact_state(old_obs, key);
    const FactState b = fact_state(new_obs, key);
    // Skips what cannot count as a change: a fact that is volatile on either side, one that varies
    // on both, and, while noise is not measured, one that varies on either. A fact that is stable
    // on one side and varies on the other goes on when both sides have two observations or more.
    if (a.presence == Presence::kVolatile || b.presence == Presence::kVolatile ||
        (a.presence == Presence::kVaries && b.presence == Presence::kVaries) ||
        (!noise_measured && (a.presence == Presence::kVaries || b.presence == Presence::kVaries))) {
      continue;
    }
    if (a.presence == b.presence && a.value == b.value) {
      continue;
    }
    // Adding a member also changes the recorded order text. That alone is no finding here; the
    // order is reported when the shared members were rearranged.
    if (a.presence == Presence::kStable && b.presence == Presence::kStable &&
        starts_with(key.detail, kJsonOrder) && same_relative_order(a.value, b.value)) {
      continue;
    }
    Finding f = base;
    f.key = key;
    f.old_value = a.presence == Presence::kVaries ? join_values(a.values) : a.value;
    f.new_value = b.presence == Presence::kVaries ? join_values(b.values) : b.value;
    // Absence is asked about first, so a fact that is missing in old and varies in new counts as
    // added, with its values joined by " | ", and not as having become variable.
    f.kind = a.presence == Presence::kAbsent   ? Finding::Kind::kAdded
             : b.presence == Presence::kAbsent ? Finding::Kind::kRemoved
             : b.presence == Presence::kVaries ? Finding::Kind::kBecameVariable
             : a.presence == Presence::kVaries ? Finding::Kind::kStoppedVarying
                                               : Finding::Kind::kChanged;
    if (f.key.detail == kKind &&
        (f.kind == Finding::Kind::kAdded || f.kind == Finding::Kind::kRemoved)) {
      // An entry that comes or goes is named with what it is.
      const auto& sample = f.kind == Finding::Kind::kRemoved ? old_obs.front() : new_obs.front();
      const auto it = sample.entry_descriptions.find(key.item);
      if (it != sample.entry_descriptions.end()) {
        (f.kind == Finding::Kind::kRemoved ? f.old_value : f.new_value) = it->second;
      }
    }
    found.push_back(std::move(f));
  }
  // One text can give several findings: one for all its differing lines, and one for each place
  // that began or stopped varying.
  for (const Key& key : text_keys) {
    const TextState a = text_state(old_obs, key);
    const TextState b = text_state(new_obs, key);
    if (a.presence == Presence::kVolatile || b.presence == Presence::kVolatile) {
      continue;
    }
    Finding f = base;
    f.kind = Finding::Kind::kLines;
    f.key = key;
    f.hunks = diff_templates(a.lines, b.lines);
    if (!f.hunks.empty()) {
      found.push_back(f);
    }
    // Without measured noise the loop runs over an empty vector, because a single record cannot
    // show that something varies. The changes belong to a temporary, so their strings can be moved
    // out.
    for (VariabilityChange& change : noise_measured ? variability_changes(a.lines, b.lines)
                                                    : std::vector<VariabilityChange>{}) {
      Finding v = base;
      v.key = key;
      v.kind =
          change.became_variable ? Finding::Kind::kBecameVariable : Finding::Kind::kStoppedVarying;
      v.old_value = std::move(change.old_text);
      v.new_value = std::move(change.new_text);
      found.push_back(std::move(v));
    }
  }

  // What a finding above already says is not said again: the details of an
  // entry that came or went, the entry count of its folder (or the count of
  // the processes left running), and the digest
  // of a stream whose recorded lines already differ.
  std::set<std::string> came_or_went, folders;
  std::set<Section> streams_with_lines;
  // A first pass collects what silences others and a second one filters, because a finding may
  // stand in `found` before the one that makes it redundant.
  for (const Finding& f : found) {
    if (f.key.detail == kKind &&
        (f.kind == Finding::Kind::kAdded || f.kind == Finding::Kind::kRemoved)) {
      came_or_went.insert(f.key.item);
      // The parent folder is what stands before the last slash: "a/b/c" gives "a/b". An item
      // without a slash goes in whole, since rfind returns npos.
      folders.insert(f.key.item.substr(0, f.key.item.rfind('/')));
    }
    if (f.key.section == Section::kLeftRunning && !f.key.item.empty()) {
      // A command line's processes already tell the run's total, whose
      // item is empty.
      folders.insert(std::string());
    }
    if (f.kind == Finding::Kind::kLines && is_stream(f.key.section)) {
      streams_with_lines.insert(f.key.section);
    }
  }
  for (Finding& f : found) {
    // The finding that says the entry came or went has the detail kKind and must be exempt, or it
    // would silence itself along with the entry's details.
    const bool entry_detail = came_or_went.contains(f.key.item) && f.key.detail != kKind;
    const bool folder_count = f.key.detail == kEntries && folders.contains(f.key.item);
    // A length or sha256 that moved without any differing line is kept: it is then the one sign
    // that the stream changed.
    const bool stream_digest = (f.key.detail == "length" || f.key.detail == "sha256") &&
                               streams_with_lines.contains(f.key.section);
    if (!entry_detail && !folder_count && !stream_digest) {
      out.push_back(std::move(f));
    }
  }
}

// Findings for the records of a side that stopped before the case's end.
void note_missing(const CaseSamples& side, const char* side_name, std::size_t most_runs,
                  const Finding& base, std::vector<Finding>& out) {
  for (const std::string& source : side.unrecorded) {
    Finding f = base;
    f.kind = Finding::Kind::kMissing;
    f.old_value = std::string("not recorded in ") + side_name + " record " + source;
    out.push_back(std::move(f));
  }
  for (const auto& [source, record] : side.stopped) {
    // Runs count from 1, so the first missing one is had + 1. With 3 runs recorded and 5 at most
    // the text says "runs 4 to 5 and the outcome missing", with 4 at most "run 4 and the outcome
    // missing", and with 3 just the outcome.
    const std::size_t had = record->runs.size();
    Finding f = base;
    f.kind = Finding::Kind::kMissing;
    f.old_value = std::string(side_name) + " record " + source + " stopped after run " +
                  std::to_string(had) + ": ";
    if (most_runs > had + 1) {
      f.old_value +=
          "runs " + std::to_string(had + 1) + " to " + std::to_string(most_runs) + " and ";
    } else if (most_runs == had + 1) {
      f.old_value += "run " + std::to_string(most_runs) + " and ";
    }
    f.old_value += "the outcome missing";
    out.push_back(std::move(f));
  }
}

// A record's measure of the machine's speed: the median of its cases'.
std::optional<double> machine_ms(const RecordSet& set) {
  std::vector<double> measures;
  for (const auto& [name, record] : set.cases) {
    if (record.outcome && record.outcome->contains("machine_ms")) {
      const double ms = (*record.outcome)["machine_ms"].get<double>();
      // duration_scales divides by this measure, so a zero or negative one must not get in. A
      // record left with no usable measure returns nullopt and counts as unmeasured.
      if (ms > 0) {
        measures.push_back(ms);
      }
    }
  }
  if (measures.empty()) {
    return std::nullopt;
  }
  return median(measures);
}

// Each side's duration scales (empty when durations go unscaled), and the
// comparison's word on how durations were judged.
std::pair<std::vector<double>, std::vector<double>> duration_scales(
    const std::vector<RecordSet>& old_side, const std::vector<RecordSet>& new_side,
    Comparison& comparison) {
  std::vector<double> old_ms, new_ms, all;
  std::size_t unmeasured = 0;
  for (const auto& [side, ms] : {std::pair{&old_side, &old_ms}, std::pair{&new_side, &new_ms}}) {
    for (const RecordSet& set : *side) {
      const std::optional<double> measure = machine_ms(set);
      unmeasured += measure ? 0 : 1;
      // The 0 holds the place of a record without a measure. It is not divided by, because any
      // unmeasured record makes the function return before the scales are computed.
      ms->push_back(measure.value_or(0));
      all.push_back(measure.value_or(0));
    }
  }
  // One unmeasured record turns scaling off for both sides: scaling some records and not others
  // would make their durations incomparable. Both returned vectors are then empty.
  if (unmeasured > 0) {
    comparison.durations = "compared as measured";
    comparison.warnings.push_back(
        std::to_string(unmeasured) +
        " record(s) carry no measure of the machine's speed (an earlier suite made them): "
        "durations are compared as measured, and a side recorded under another load than the "
        "other can show as slower or faster");
    return {};
  }
  // The reference is the median over the records of both sides. With measures 10, 10 in old and
  // 20, 20 in new it is 15, and the scales are 1.5 and 0.75. A run of 100 ms in old then has the
  // range 100 to 150 and one of 200 ms in new 150 to 200; they touch, so the doubled time is not
  // reported.
  const double reference = median(all);
  std::pair<std::vector<double>, std::vector<double>> scales;
  for (const double ms : old_ms) {
    scales.first.push_back(reference / ms);
  }
  for (const double ms : new_ms) {
    scales.second.push_back(reference / ms);
  }
  comparison.durations_scaled = true;
  comparison.durations = "judged against the machine's speed measured with each record (old " +
                         duration_text(old_ms) + ", new " + duration_text(new_ms) +
                         "): reported only beyond what that difference can explain";
  return scales;
}

void compare_case(const std::vector<RecordSet>& old_side, const std::vector<RecordSet>& new_side,
                  const std::string& name, const std::vector<double>& old_scales,
                  const std::vector<double>& new_scales, std::vector<Finding>& out) {
  const CaseSamples a = case_samples(old_side, name, old_scales);
  const CaseSamples b = case_samples(new_side, name, new_scales);
  Finding base;
  base.case_name = name;
  // Takes the longer side, so that runs which the other side does not have are visited as well.
  const std::size_t most_runs = std::max(a.most_runs(), b.most_runs());
  note_missing(a, "old", most_runs, base, out);
  note_missing(b, "new", most_runs, base, out);
  // Outcomes are compared when each side has at least one complete record. A record that stopped
  // early has been reported by note_missing above.
  if (!a.complete.empty() && !b.complete.empty()) {
    compare_observations(a.outcomes(), b.outcomes(), base, out);
  }
  for (std::size_t run = 1; run <= most_runs; ++run) {
    const std::size_t reached_a = a.reached(run);
    const std::size_t reached_b = b.reached(run);
    if (reached_a == 0 || reached_b == 0) {
      continue;  // said above as missing
    }
    const std::vector<Observation> old_obs = a.observations(run);
    const std::vector<Observation> new_obs = b.observations(run);
    Finding at = base;
    at.run = run;
    // The command is taken from the new side, and from the old one when the new side did not
    // observe this run.
    at.command = (!new_obs.empty() ? new_obs : old_obs).front().command;
    // True when every record that got as far as this run number also observed the run.
    const bool in_a = old_obs.size() == reached_a;
    const bool in_b = new_obs.size() == reached_b;
    // A run seen in just some of a side's records matches none of the branches and is passed over.
    // For example, with two records reaching it on each side, two observations in old and one in
    // new, in_b is false and new_obs is not empty.
    if (in_a && in_b) {
      std::vector<Finding> found;
      compare_observations(old_obs, new_obs, at, found);
      compare_durations(old_obs, new_obs, at, found);
      // Facts, texts and the duration were added one group after another; sorting by key brings
      // together what belongs to one section. The sort is stable, so several findings on the same
      // text keep their order. It works on this run's findings alone, which keeps the runs in
      // sequence in `out`.
      std::ranges::stable_sort(found,
                               [](const Finding& a, const Finding& b) { return a.key < b.key; });
      std::ranges::move(found, std::back_inserter(out));
    } else if (in_a && new_obs.empty()) {
      at.kind = Finding::Kind::kRunOnlyOld;
      out.push_back(std::move(at));
    } else if (in_b && old_obs.empty()) {
      at.kind = Finding::Kind::kRunOnlyNew;
      out.push_back(std::move(at));
    }
  }
}

// The suites that wrote a side's records, as their lines name them.
std::set<std::string> suites_of(const std::vector<RecordSet>& side) {
  std::set<std::string> suites;
  // A line without a suite, or with one that is not a string, adds a placeholder name. A side that
  // mixes such lines with named ones therefore counts as made by more than one suite.
  const auto take = [&suites](const Json& line) {
    const auto it = line.find("suite");
    suites.insert(it != line.end() && it->is_string() ? it->get<std::string>()
                                                      : "(a suite that did not say)");
  };
  for (const RecordSet& set : side) {
    for (const auto& [name, record] : set.cases) {
      for (const Json& run : record.runs) {
        take(run);
      }
      if (record.outcome) {
        take(*record.outcome);
      }
    }
  }
  return suites;
}

std::string join_set(const std::set<std::string>& items) {
  return join_values(std::vector<std::string>(items.begin(), items.end()));
}

}  // namespace

Comparison compare_sides(const std::vector<RecordSet>& old_side,
                         const std::vector<RecordSet>& new_side) {
  Comparison comparison;
  // Counted here over whole records, for the report. compare_observations counts again for each
  // run, because a case or a run can be absent from some of a side's records.
  comparison.noise_measured = old_side.size() >= 2 && new_side.size() >= 2;
  const std::set<std::string> old_suites = suites_of(old_side);
  const std::set<std::string> new_suites = suites_of(new_side);
  // The second warning is for sides that name the same suites but more than one of them. When the
  // sets differ, the first warning lists them all, and the second is not added.
  if (old_suites != new_suites) {
    comparison.warnings.push_back("the sides were recorded by different suites: old " +
                                  join_set(old_suites) + "; new " + join_set(new_suites));
  } else if (old_suites.size() > 1) {
    comparison.warnings.push_back("the records were made by more than one suite: " +
                                  join_set(old_suites));
  }
  // A set gives each case once, in name order, whichever side or record it comes from. A case
  // found on a single side is kept, so that its absence on the other can be reported.
  std::set<std::string> names;
  for (const auto* side : {&old_side, &new_side}) {
    for (const RecordSet& set : *side) {
      (side == &old_side ? comparison.old_sources : comparison.new_sources).push_back(set.source);
      for (const auto& [name, record] : set.cases) {
        names.insert(name);
      }
    }
  }
  comparison.cases = names.size();
  const auto [old_scales, new_scales] = duration_scales(old_side, new_side, comparison);
  for (const std::string& name : names) {
    compare_case(old_side, new_side, name, old_scales, new_scales, comparison.findings);
  }
  return comparison;
}

// Tests compare the "kind" member of the JSON report with words such as "changed" and "lines", so
// changing a word here changes what readers of that report see. The "?" answers a value outside
// the enumeration.
std::string_view kind_name(Finding::Kind kind) {
  switch (kind) {
    case Finding::Kind::kChanged:
      return "changed";
    case Finding::Kind::kAdded:
      return "added";
    case Finding::Kind::kRemoved:
      return "removed";
    case Finding::Kind::kLines:
      return "lines";
    case Finding::Kind::kDuration:
      return "duration";
    case Finding::Kind::kRunOnlyOld:
      return "run_only_in_old";
    case Finding::Kind::kRunOnlyNew:
      return "run_only_in_new";
    case Finding::Kind::kMissing:
      return "missing";
    case Finding::Kind::kBecameVariable:
      return "became_variable";
    case Finding::Kind::kStoppedVarying:
      return "stopped_varying";
  }
  return "?";
}

std::string summary_line(const Finding& f) {
  std::string line = f.case_name;
  // compare_case numbers runs from 1, so 0 marks a finding about the case as a whole and no run
  // number is printed.
  if (f.run > 0) {
    line += " run " + std::to_string(f.run);
  }
  // The missing and only-in kinds return early because compare_case and note_missing set no key
  // for them; the section, item and detail below would say nothing about them.
  if (f.kind == Finding::Kind::kMissing) {
    return line + " missing: " + f.old_value;
  }
  if (f.kind == Finding::Kind::kRunOnlyOld) {
    return line + " only in old: " + f.command;
  }
  if (f.kind == Finding::Kind::kRunOnlyNew) {
    return line + " only in new: " + f.command;
  }
  line += " " + std::string(section_name(f.key.section));
  if (!f.key.item.empty()) {
    line += " " + f.key.item;
  }
  line += " " + f.key.detail + ": ";
  switch (f.kind) {
    case Finding::Kind::kAdded:
      return line + "added " + f.new_value;
    case Finding::Kind::kRemoved:
      return line + "removed " + f.old_value;
    case Finding::Kind::kBecameVariable:
      return line + "became variable: " + f.old_value + " -> " + f.new_value;
    case Finding::Kind::kStoppedVarying:
      return line + "stopped varying: " + f.old_value + " -> " + f.new_value;
    case Finding::Kind::kLines: {
      std::string marks;
      for (const Hunk& hunk : f.hunks) {
        for (const DiffLine& l : hunk.lines) {
          // Leaves out the unchanged lines around a difference and puts all hunks on one line: a
          // replaced line a and its successor b read "-a | +b".
          if (l.mark != ' ') {
            marks += (marks.empty() ? "" : " | ") + std::string(1, l.mark) + l.text;
          }
        }
      }
      return line + marks;
    }
    // Changed facts and durations end up here; the other kinds have returned above.
    default:
      return line + f.old_value + " -> " + f.new_value;
  }
}

}  // namespace compare
