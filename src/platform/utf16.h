// UTF-16, the system's text on Windows, to and from the UTF-8 everything
// else here speaks. Windows only.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Text that is not well-formed (a lone surrogate, a stray byte) comes out
// with U+FFFD in its place.
std::string utf8_from_utf16(std::wstring_view wide);
std::wstring utf16_from_utf8(std::string_view utf8);

// Nothing when `utf8` is not well-formed UTF-8, where utf16_from_utf8 would
// put U+FFFD in place of what it cannot read: for text that must arrive
// unchanged or not at all.
std::optional<std::wstring> utf16_from_utf8_exact(std::string_view utf8);

}  // namespace platform
