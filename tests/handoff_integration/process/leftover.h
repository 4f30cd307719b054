// A process that was still running when the suite ended it.
#pragma once

#include <cstdint>
#include <string>

namespace suite {

struct LeftoverProcess {
  std::uint64_t pid = 0;
  std::string command_line;  // on Windows the program's path
};

}  // namespace suite
