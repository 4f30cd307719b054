// What a failure says about a run the suite ended at its run ceiling,
// under the headline "kelo did not exit within N s": a headline alone
// leaves the maintainer to guess whether the tool was slow, blocked or in
// a loop. The lines name what the case asked of the run and how long that
// should have taken, how long it ran, the last lines of each stream,
// whether the output was still growing, a line it repeated many times, and
// what the tool and the processes it started were doing when they were
// ended (process/process_state.h). Everything the tool wrote or named is
// escaped (text/text.h printable_line).
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "process/subprocess.h"

namespace suite {

// Last lines of each stream shown, and the bytes shown of each.
inline constexpr std::size_t kCeilingLastLines = 5;
inline constexpr std::size_t kCeilingLineBytes = 300;
// A line that occurs this often in one stream is named with its count.
inline constexpr std::size_t kRepeatedLineCount = 10;

struct CeilingRun {
  const ProcessRequest& request;
  // How long the case expects the run to take, when it knows.
  std::optional<std::chrono::milliseconds> expected;
  const ToolRun& run;
  std::chrono::nanoseconds took;
};

// The lines, each ending in a line feed.
std::string ceiling_diagnosis(const CeilingRun& ceiling);

// What one process was doing, in words first ("blocked reading standard
// input", "waiting for a child process", "sleeping", "spinning"), then
// what the system said of it. `took` is how long the run had run, against
// which CPU time tells spinning from waiting.
std::string process_state_words(const ProcessState& state, std::chrono::nanoseconds took);

}  // namespace suite
