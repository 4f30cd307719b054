// The suite's on/off variables (KELO_SUITE_KEEP, KELO_SUITE_IN_PROCESS):
// one reading of their values, so a value the suite does not know is never
// taken for "off" without a word.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace suite {

// What a switch variable accepts, for messages and the README.
inline constexpr std::string_view kSwitchValues = "1 (on), or 0 or empty (off)";

// `value` of the variable `name` (suite_variable()) as a switch: true for
// "1", false for unset, "" and "0"; otherwise the message
// "<name> must be 1 (on), or 0 or empty (off), got '<value>'".
std::variant<bool, std::string> read_switch(const char* name,
                                            const std::optional<std::string>& value);

}  // namespace suite
