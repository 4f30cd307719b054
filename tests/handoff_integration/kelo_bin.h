// The tool binary the suite drives, fixed when the suite is built.
#pragma once

#include <filesystem>

namespace suite {

// Absolute path of the tool. Defined in kelo_bin.cc, the only file compiled
// per tool binary, so a suite for another binary relinks without rebuilding
// anything else.
const std::filesystem::path& kelo_bin();

}  // namespace suite
