// UTF-8 <-> UTF-16 for the Windows side of the process layer and the probe:
// the suite speaks UTF-8 throughout, Windows' wide APIs speak UTF-16.
// Built on Windows only.
#pragma once

#include <string>
#include <string_view>

namespace suite {

std::wstring to_wide(std::string_view utf8);
std::string to_utf8(std::wstring_view wide);

}  // namespace suite
