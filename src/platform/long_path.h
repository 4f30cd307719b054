// The form of a path that the system takes as it is. On Windows that is the
// extended-length form ("\\?\C:\...", "\\?\UNC\server\share\..."), which no
// 260-character limit applies to; on POSIX every path already is such a
// form.
#pragma once

#include <filesystem>

namespace platform {

// `path` made absolute and normalised ("\" only, "." and ".." resolved),
// since the prefix turns off the system's own clean-up, in the extended-
// length form. A path already in that form or in the device form ("\\.\")
// is returned as it is, and so is one that cannot be made absolute. The
// plain form is read by the system first: one that ends in a device name
// ("C:\a\NUL") may come back as that device. POSIX: `path` as it is.
std::filesystem::path extended_length_path(const std::filesystem::path& path);

}  // namespace platform
