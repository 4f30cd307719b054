// Building a Windows command line from words.
#pragma once

#include <string>
#include <vector>

namespace kelo {

// The words joined into one command line that CommandLineToArgvW and the C
// runtime split back into exactly these words (the first one, the program,
// must not end with a backslash). Every UTF-16 code unit is kept as it is.
std::wstring quoted_command_line(const std::vector<std::wstring>& words);

}  // namespace kelo
