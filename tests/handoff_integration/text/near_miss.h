// Where a text that a check looked for is, when it is not where it was
// looked for: on the other stream, or with a small difference (case,
// whitespace, one character) on either. What a failure message adds so
// that the maintainer sees the fault without reading the streams whole.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace suite {

// One captured stream as text, with the name a message gives it
// ("standard error").
struct NamedStream {
  std::string_view name;
  std::string_view text;
};

// A line of a stream that holds what was looked for, or nearly.
struct LineAt {
  std::size_t number = 0;  // from 1
  std::string_view text;   // without its line end
  std::size_t at = 0;      // byte offset in `text` where the match starts
};

// The first line of `text` that contains `needle`, searched whole.
std::optional<LineAt> line_containing(std::string_view text, std::string_view needle);

// A line that holds `needle` but for a small difference, and that
// difference in words ("differs in case at column 9").
struct NearMiss {
  LineAt line;
  std::string difference;
};

// The closest line of `text` to `needle`, tried in this order: the same
// letters in another case, the same text with whitespace added, dropped or
// changed, the same text with one character replaced, missing or added
// (only for needles of four characters or more). Columns count characters
// from 1, of the line as the tool wrote it (before escaping). Lines past the first
// kNearMissScanLimit bytes are not searched.
inline constexpr std::size_t kNearMissScanLimit = std::size_t{1} << 20;
std::optional<NearMiss> near_miss(std::string_view text, std::string_view needle);

// `line` quoted for a message on one line: escaped (printable_line) and,
// when long, cut to a window around its match.
std::string quoted_line(const LineAt& line);

// The lines a failure adds when `needle` was looked for on `looked_in` and
// is not there: what was looked for and where, then where else it is (on
// `other`, or nearly, on either), or that nothing close was seen. Each line
// begins with a line feed, so the text goes right after a message.
std::string where_else(std::string_view needle, const NamedStream& looked_in,
                       const NamedStream& other);

// The closest line to `needle` on the first of `first`, `second` that has
// one, quoted with its difference, or a line saying nothing close was seen
// on either. For a text that may be on either stream.
std::string closest_of(std::string_view needle, const NamedStream& first,
                       const NamedStream& second);

// "'<needle>'", escaped for one line.
std::string quoted(std::string_view text);

}  // namespace suite
