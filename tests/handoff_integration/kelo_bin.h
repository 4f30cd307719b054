// The tool binary the suite drives, fixed when the suite is built.
#pragma once

#include <filesystem>

namespace suite {

// Absolute path of the tool, as UTF-8. Defined in kelo_bin.cc, the only file
// compiled per tool binary, so a suite for another binary relinks without
// rebuilding anything else.
extern const char kelo_bin_utf8[];

// The same path as a path.
const std::filesystem::path& kelo_bin();

}  // namespace suite
