// Compiled once per suite executable with KELO_BIN_PATH set by the build.
#include "kelo_bin.h"

#include "text/text.h"

#ifndef KELO_BIN_PATH
#error "KELO_BIN_PATH must name the tool binary"
#endif

namespace suite {

const std::filesystem::path& kelo_bin() {
  // The build writes the path as UTF-8; a plain narrow literal would be
  // decoded in another code page on Windows.
  static const std::filesystem::path path = path_from_utf8(KELO_BIN_PATH);
  return path;
}

}  // namespace suite
