// UTF-8 <-> UTF-16 for the Windows side of the process layer and the probe:
// the suite speaks UTF-8 throughout, Windows' wide APIs speak UTF-16.
// Built on Windows only.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace suite {

std::wstring to_wide(std::string_view utf8);
// Empty when `utf8` is not well-formed UTF-8, where to_wide would put U+FFFD
// in place of what it cannot read.
std::optional<std::wstring> to_wide_exact(std::string_view utf8);
std::string to_utf8(std::wstring_view wide);

}  // namespace suite
