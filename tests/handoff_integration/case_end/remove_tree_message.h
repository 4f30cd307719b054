// How a removal error shows the path it is about.
//
// A tool can nest folders thousands deep; the path of an entry at the bottom
// is then longer than anyone reads (3000 names of 50 bytes make 150 KB), and
// a failure report of one such line buries everything else. The message
// keeps both ends of the path, where the sandbox and the failing entry are
// named, and leaves out the middle.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace suite {

// How many bytes of each end of a long path a removal error shows.
inline constexpr std::size_t kShownPathEnd = 100;

// `path` (text, as path_text makes it) as a removal error shows it: whole
// when cutting would not make it shorter, else its first and last
// kShownPathEnd bytes with "…" between. A cut never splits a UTF-8 sequence.
std::string shown_path(std::string_view path);

}  // namespace suite
