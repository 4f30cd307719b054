// What one record says, as comparable pieces: facts (one value each, such
// as an exit code, an entry's kind or a JSON member) and texts (compared
// line by line). Each piece has a key, so the records of a side can be told
// apart piece by piece and a pid in one member never hides another.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace compare {

// In report order.
enum class Section { kOutcome, kCommand, kEnd, kStdout, kStderr, kSandbox, kLeftRunning };

std::string_view section_name(Section section);

struct Key {
  Section section;
  // A sandbox path such as "{home}/.zib", or the command line of a process
  // a run left running; empty elsewhere.
  std::string item;
  std::string detail;  // "end", "kind", "json /pid", "json order /", "text", ...
  bool operator<(const Key& other) const {
    return std::tie(section, item, detail) < std::tie(other.section, other.item, other.detail);
  }
};

// Detail names shared by the reader and the report.
inline constexpr std::string_view kText = "text";
inline constexpr std::string_view kKind = "kind";
inline constexpr std::string_view kEntries = "entries";
inline constexpr std::string_view kJsonMember = "json ";
inline constexpr std::string_view kJsonOrder = "json order ";

struct Observation {
  std::map<Key, std::string> facts;
  std::map<Key, std::vector<std::string>> texts;
  // A sandbox entry as the report names it when it comes or goes:
  // "file, 25 bytes", "dir", "symlink to {home}/x".
  std::map<std::string, std::string> entry_descriptions;
  std::optional<double> duration_ms;
  // The record's measure of the machine's speed against the comparison's
  // (side_samples.h): what the duration would be multiplied by, were the
  // run all work and no waiting.
  double duration_scale = 1;
  std::string command;  // "kelo list --all"
};

// A run's line (see record/run_line.h in the suite).
Observation observe_run(const nlohmann::ordered_json& run);
// A case's outcome line.
Observation observe_outcome(const nlohmann::ordered_json& outcome);

// The lines of `text`. With `mark_unended`, a last line without a line
// break is followed by a line saying so, as in a unified diff: for output
// and files, where that break is part of what the tool wrote.
std::vector<std::string> split_lines(std::string_view text, bool mark_unended = true);

}  // namespace compare
