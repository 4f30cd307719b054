// Lexical, component-wise path equality for both path styles.
//
// Kept apart from the platform code so that the Windows rules can be tested on
// any machine. A path is split into an optional prefix (Windows only: a drive
// "C:", a share "\\server\share", or a "\\?\" / "\\.\" form), an optional root
// and its names; two paths are equal when those sequences are equal.
//
// Both styles: a run of separators is one separator, a trailing separator does
// not count, and a "." name counts only at the very start of a relative path
// ("./a" differs from "a", "a/./b" equals "a/b"). ".." is an ordinary name and
// is never resolved. Names compare byte for byte.
//
// Windows style adds: '/' and '\' both separate (only '\' inside a "\\?\"
// path, whose "." names are also kept literally); a prefix other than a bare
// drive implies a root; drive letters compare without regard to case.
#pragma once

#include <string_view>

namespace handoff {

enum class PathStyle { kPosix, kWindows };

#ifdef _WIN32
inline constexpr PathStyle kNativePathStyle = PathStyle::kWindows;
#else
inline constexpr PathStyle kNativePathStyle = PathStyle::kPosix;
#endif

bool paths_equal(std::string_view a, std::string_view b, PathStyle style) noexcept;
bool paths_equal(std::wstring_view a, std::wstring_view b, PathStyle style) noexcept;

}  // namespace handoff
