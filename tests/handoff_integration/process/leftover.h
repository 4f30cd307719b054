// A process that was still running when the suite ended it, and how long
// the suite waits for such processes to be gone.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace suite {

// How long ended processes may take to be gone (one in uninterruptible
// sleep ends when the kernel lets it), at the end of a case and after a
// worker that was killed.
inline constexpr std::chrono::seconds kEndLimit{10};

struct LeftoverProcess {
  std::uint64_t pid = 0;
  std::string command_line;  // on Windows the program's path
  std::string not_ended;     // why it could not be ended; empty once it was
};

}  // namespace suite
