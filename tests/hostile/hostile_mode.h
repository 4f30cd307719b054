// How a hostile tool learns which misbehaviour to show: from
// KELO_HOSTILE_MODE, which whoever runs the suite sets on it. The suite runs
// the tool with a fixed argument vector and hands its own environment on to
// every run, the tool's copies in install folders included, so one binary
// and one suite built against it serve every mode.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace hostile {

inline constexpr const char* kModeVariable = "KELO_HOSTILE_MODE";
// A folder where the tool leaves a file named after its mode before it
// misbehaves, when the variable is set: the verdict runner's proof that the
// mode reached the tool.
inline constexpr const char* kSeenVariable = "KELO_HOSTILE_SEEN";

// The exit status of a tool run without a mode it knows.
inline constexpr int kNoMode = 3;

struct Mode {
  std::string_view name;
  std::function<int()> run;
};

// The value of KELO_HOSTILE_MODE, empty when it is not set.
inline std::string mode_name() {
  const char* value = std::getenv(kModeVariable);
  return value != nullptr ? value : "";
}

// Runs the mode KELO_HOSTILE_MODE names and returns its exit status. A run
// without a mode, or with a name no mode has, says so on stderr and exits
// kNoMode: a tool that quietly did nothing would pass every case that only
// forbids output, and a row would be judged on a misbehaviour it never saw.
inline int run_chosen_mode(const std::vector<Mode>& modes) {
  const std::string chosen = mode_name();
  for (const Mode& mode : modes) {
    if (mode.name != chosen) continue;
    if (const char* seen = std::getenv(kSeenVariable); seen != nullptr && *seen != '\0') {
      std::ofstream(std::filesystem::path(seen) / chosen).flush();
    }
    return mode.run();
  }
  std::string known;
  for (const Mode& mode : modes) known += (known.empty() ? "" : ", ") + std::string(mode.name);
  if (chosen.empty()) {
    std::fprintf(stderr, "hostile: %s is not set; it must name a misbehaviour: %s\n", kModeVariable,
                 known.c_str());
  } else {
    std::fprintf(stderr, "hostile: %s names no misbehaviour: '%s'; known: %s\n", kModeVariable,
                 chosen.c_str(), known.c_str());
  }
  return kNoMode;
}

}  // namespace hostile
