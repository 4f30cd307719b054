// Agent ids arrive on the command line and become directory names under the
// data directory, so only a small, inert alphabet is accepted.
#pragma once

#include <cstddef>
#include <string_view>

namespace kelo {

inline constexpr std::size_t kMaxAgentIdLength = 64;

// 1 to kMaxAgentIdLength characters, each a lower-case ASCII letter, a digit
// or '-'. That rules out separators of every platform, "." and "..", drive
// letters, and names a file system or terminal treats specially.
bool is_valid_agent_id(std::string_view id);

}  // namespace kelo
