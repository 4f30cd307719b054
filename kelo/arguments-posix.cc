// The command line on POSIX: the bytes of argv as they are.
#include <string>
#include <vector>

#include "kelo/platform.h"

namespace kelo {

std::vector<std::string> command_line_words(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

}  // namespace kelo
