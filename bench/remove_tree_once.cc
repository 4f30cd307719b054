// One remove_tree of the path given, in a process of its own, so that
// remove_tree_bench can read its peak memory beside that of `rm -rf`.
// Exit status 0 when removed, 1 with the error on stderr otherwise.
#include <cstdio>
#include <string>

#include "case_end/remove_tree.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    (void)std::fprintf(stderr, "usage: remove_tree_once <path>\n");
    return 2;
  }
  const std::string error = suite::remove_tree(argv[1]);
  if (error.empty()) return 0;
  (void)std::fprintf(stderr, "%s\n", error.c_str());
  return 1;
}
