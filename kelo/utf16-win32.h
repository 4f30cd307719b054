// UTF-16, the system's text on Windows, to and from the UTF-8 the rest of
// the tool uses. Invalid UTF-16 (a lone surrogate) becomes U+FFFD in UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace kelo {

std::string utf8_from_utf16(std::wstring_view wide);
std::wstring utf16_from_utf8(std::string_view utf8);

}  // namespace kelo
