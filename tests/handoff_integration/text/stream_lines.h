// What a failure says about the lines of a captured stream: where a
// forbidden text stands, and how the streams ended, so that the reason for
// an exit code (an `error:` line, a traceback's last line) stands right
// under the message and not only in the streams shown in full below it.
#pragma once

#include <string>
#include <string_view>

#include "text/near_miss.h"

namespace suite {

// "\nfound 'N' on <stream>, line L: '<line>'" for the first line holding
// `needle`, or "\n'N' is not on <stream>" (a check that did not find it
// asks for no such line; saying so keeps the message honest).
std::string found_on(std::string_view needle, const NamedStream& stream);

// How many of a stream's last non-empty lines stream_ends shows, and how
// far back it looks for a line that reads like an error.
inline constexpr std::size_t kEndLines = 3;
inline constexpr std::size_t kErrorLookBack = 50;

// For each stream: its last kEndLines non-empty lines with their numbers,
// or that it is empty; then the last line within kErrorLookBack lines of
// its end that reads like an error ("error", "exception", "traceback",
// "panic", "fatal", "abort", "failed", in any case) when it is not among
// those shown. Each line begins with a line feed.
std::string stream_ends(const NamedStream& first, const NamedStream& second);

}  // namespace suite
