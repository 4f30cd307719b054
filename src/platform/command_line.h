// A Windows command line built from words. A Windows program gets one line
// of text, not an argument vector, and splits it itself by the rules of
// CommandLineToArgvW and the C runtime; quoting by those rules is the only
// way a word with spaces, quotes or trailing backslashes arrives as it was
// sent. Plain text, so it is built and tested on every system.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Appends `arg` to `line` so that the child reads it back unchanged: as it
// is when it needs no quotes, else in double quotes, where backslashes stay
// literal except before a double quote (or the closing one), where they and
// the quote are escaped. Every UTF-16 code unit is kept as it is.
void append_quoted_argument(std::wstring& line, std::wstring_view arg);

// The words joined by single spaces, each quoted by append_quoted_argument.
// The child splits the line back into exactly these words (the first one,
// the program, must not end with a backslash).
std::wstring quoted_command_line(const std::vector<std::wstring>& words);

}  // namespace platform
