// The switch that makes every case write a record of its tool runs.
#pragma once

#include <filesystem>
#include <optional>

namespace suite {

// Name of the variable; its value is the folder the records go to.
inline constexpr const char* kRecordVariable = "KELO_SUITE_RECORD";

// The folder KELO_SUITE_RECORD names, or nothing when it is unset or empty.
// Read once, here and nowhere else.
const std::optional<std::filesystem::path>& record_folder();

}  // namespace suite
