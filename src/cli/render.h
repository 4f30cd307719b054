// Pieces of the one-line rendering that are worth testing on their own.
#pragma once

#include <string>
#include <string_view>

namespace cli {

// Appends `text` in double quotes: '"' and '\' get a backslash; tab,
// carriage return, line feed and NUL are written \t, \r, \n, \0; other
// control and invisible formatting characters \u{hex}; a byte that starts
// no well-formed UTF-8 sequence (only paths can hold one) \xHH.
void append_quoted(std::string& out, std::string_view text);

}  // namespace cli
