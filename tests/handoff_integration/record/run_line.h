// The record of one tool run: one JSON object, one line of a case's record
// file. kelo_compare (tests/compare) reads these lines.
//
//   {"run":1,"args":["list"],"env":["HOME={home}",...],"exit":0,"signal":null,
//    "killed_at_limit":false,"start_error":null,"duration_ms":12.345,
//    "stdout":{...},"stderr":{...},"sandbox":[{"root":"{home}","entries":[...]},...]}
#pragma once

#include <chrono>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <string_view>

#include "process/subprocess.h"
#include "record/placeholders.h"

namespace suite {

// A stream up to this many bytes is recorded whole; a longer one by its
// first and last half of it.
inline constexpr std::size_t kRecordedStreamLimit = std::size_t{64} << 10;

// {"length":N,"sha256":"...","capture_cut":false,"text":"..."}, or "head"
// and "tail" in place of "text" past kRecordedStreamLimit. Placeholders are
// written into the bytes first; length and digest are those of the result,
// so that they compare across machines. The texts are UTF-8, every invalid
// sequence replaced, and cut only between characters.
nlohmann::ordered_json stream_record(std::string_view bytes, bool capture_cut,
                                     const PathPlaceholders& placeholders);

// The line for run `number` (from 1) of a case. "exit" holds the exit code
// and "signal" the signal that ended the run (one of them null), both null
// with "start_error" when it did not start. On Windows "exit" is the whole
// unsigned code, "signal" always null, and a code with its top bit set is
// named as well: "exit_status":"0xC0000135 (DLL not found)". A run that
// started has "left_running": the command lines of the processes it left
// running when it ended (ToolRun::left_running), placeholders written in,
// sorted. `sandbox` is the array of list_sandbox_folder() results.
nlohmann::ordered_json run_record(int number, const ProcessRequest& request,
                                  const RunOutcome& outcome, std::chrono::nanoseconds duration,
                                  const PathPlaceholders& placeholders,
                                  nlohmann::ordered_json sandbox);

}  // namespace suite
