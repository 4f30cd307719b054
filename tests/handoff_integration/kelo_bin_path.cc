#include "kelo_bin.h"

#include "text/text.h"

namespace suite {

const std::filesystem::path& kelo_bin() {
  // The build writes the path as UTF-8; a plain narrow literal would be
  // decoded in another code page on Windows.
  static const std::filesystem::path path = path_from_utf8(kelo_bin_utf8);
  return path;
}

}  // namespace suite
