// Compiled once per suite executable with KELO_BIN_PATH set by the build.
// It holds the path alone and includes nothing, so that each of the many
// suites of the fault catalogue costs a trivial compile and a link.
#ifndef KELO_BIN_PATH
#error "KELO_BIN_PATH must name the tool binary"
#endif

namespace suite {

extern const char kelo_bin_utf8[];
const char kelo_bin_utf8[] = KELO_BIN_PATH;

}  // namespace suite
