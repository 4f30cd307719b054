// Agent ids arrive on the command line and become directory names under the
// data directory, so only a small, inert alphabet is accepted.
#pragma once

#include <cstddef>
#include <string_view>

namespace kelo {

inline constexpr std::size_t kMaxAgentIdLength = 64;

// 1 to kMaxAgentIdLength characters, each a lower-case ASCII letter, a digit
// or '-', and not a name Windows keeps for a device (con, prn, aux, nul,
// com0-com9, lpt0-lpt9), which no folder can be called there through a
// plain path. That rules out separators of every platform, "." and "..",
// drive letters, and names a file system or terminal treats specially. The
// same ids on every platform, so that perches move between systems.
bool is_valid_agent_id(std::string_view id);

// What an agent id must be, for the message that refuses one.
inline constexpr std::string_view kAgentIdRule =
    "ids are 1 to 64 lower-case letters, digits or '-', and not a Windows device name (con, "
    "prn, aux, nul, com0-com9, lpt0-lpt9)";
static_assert(kMaxAgentIdLength == 64, "kAgentIdRule states the limit");

}  // namespace kelo
