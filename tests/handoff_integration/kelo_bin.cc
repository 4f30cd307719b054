// Compiled once per suite executable with KELO_BIN_PATH set by the build.
#include "kelo_bin.h"

#ifndef KELO_BIN_PATH
#error "KELO_BIN_PATH must name the tool binary"
#endif

namespace suite {

const std::filesystem::path& kelo_bin() {
  static const std::filesystem::path path(KELO_BIN_PATH);
  return path;
}

}  // namespace suite
