#include "record/machine_speed.h"

#include <chrono>
#include <string>

#include "record/sha256.h"

namespace suite {

double machine_speed_ms() {
  // Long enough to span several of the scheduler's time slices, so that a
  // processor shared with other work shows as it does to a tool run.
  static const std::string block(std::size_t{1} << 20, 'k');
  constexpr int kBlocks = 4;
  const auto start = std::chrono::steady_clock::now();
  Sha256 hash;
  for (int i = 0; i < kBlocks; ++i) hash.update(block);
  (void)hash.hex_digest();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

}  // namespace suite
