/*
 * Accepts or refuses an agent id by testing its length, then its characters, then the reserved
 * names.
 */
#include "kelo/agent_id.h"

#include <algorithm>

namespace kelo {

bool is_valid_agent_id(std::string_view id) {
  if (id.empty() || id.size() > kMaxAgentIdLength) {
    return false;
  }
  const bool alphabet = std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
  });
  if (!alphabet) return false;
  // Lower-case spellings are enough here, since CON has already failed the alphabet.
  if (id == "con" || id == "prn" || id == "aux" || id == "nul") return false;
  // The size test guards id[3] and lets com10 through.
  const bool numbered_port = id.size() == 4 && (id.starts_with("com") || id.starts_with("lpt")) &&
                             id[3] >= '0' && id[3] <= '9';
  return !numbered_port;
}

}  // namespace kelo
