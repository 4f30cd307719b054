// The command line on POSIX: the bytes of argv as they are.
#include <string>
#include <vector>

#include "kelo/platform.h"

namespace kelo {

CommandLine read_command_line(int argc, char** argv) {
  CommandLine line;
  line.words.assign(argv, argv + argc);
  line.native_words = line.words;
  return line;
}

}  // namespace kelo
