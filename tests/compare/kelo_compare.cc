// kelo_compare: what moved between two builds of kelo, from the suite's
// records (see compare_cli.h).
#include <iostream>
#include <string>
#include <vector>

#include "compare_cli.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const int status = compare::run_compare_command(args, std::cout, std::cerr);
  std::cout.flush();
  return status;
}
