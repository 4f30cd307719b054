// A chain of nested folders far deeper than any path the system takes, as a
// tool may leave one in its sandbox: what the removal tests, the removal
// benchmark and the hostile tool build. POSIX only.
#pragma once

#include <cstddef>
#include <string>

namespace suite {

// The chain a tool was seen to leave: 3000 nested folders with 50-byte names.
inline constexpr int kDeepChainLevels = 3000;
inline constexpr std::size_t kDeepChainNameBytes = 50;

// The name of level `level` (from 0): kDeepChainNameBytes bytes, each level
// its own, so a message that shows the wrong end of the chain shows it.
std::string deep_chain_name(int level);

// Makes `levels` nested folders in the existing folder `top`, walking down
// by descriptor (the whole path is past PATH_MAX). Returns a descriptor of
// the deepest folder, which the caller closes, and sets `bottom` to its path
// when given; -1 with errno set when a level could not be made or opened.
int make_deep_chain(const std::string& top, int levels, std::string* bottom = nullptr);

}  // namespace suite
