// Runs a program confined (confine.h): the suite starts every tool run
// through it when tool runs are confined, so the tool's own process, the
// one the case waits for, carries the rules from its first instruction.
//
//   suite_confine [--write FOLDER]... -- PROGRAM [ARGUMENT]...
//
// The rules applied, it becomes PROGRAM by exec: same process, argv[0] the
// program's path, as a direct start gives it. It exits 126 when the rules
// cannot be applied (it never runs the program unconfined) and 127 when
// the program cannot be run, saying why on standard error.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "confine/confine.h"

namespace {

constexpr int kNotConfined = 126;
constexpr int kNotRun = 127;

int usage() {
  std::fputs("usage: suite_confine [--write FOLDER]... -- PROGRAM [ARGUMENT]...\n", stderr);
  return kNotConfined;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::filesystem::path> writable;
  int i = 1;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    if (std::strcmp(argv[i], "--write") != 0 || i + 1 >= argc) return usage();
    writable.emplace_back(argv[++i]);
  }
  if (i + 1 >= argc) return usage();
  char** program = argv + i + 1;
  if (const std::string error = suite::confine_writes(writable); !error.empty()) {
    std::fprintf(stderr, "suite_confine: cannot confine %s: %s\n", program[0], error.c_str());
    return kNotConfined;
  }
  ::execv(program[0], program);
  std::fprintf(stderr, "suite_confine: cannot run %s: %s\n", program[0], std::strerror(errno));
  return kNotRun;
}
