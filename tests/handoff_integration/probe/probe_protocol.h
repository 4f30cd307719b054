// What driver_probe writes, shared by the probe and the driver's tests so
// both sides agree on every byte.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace probe {

// Bytes of invalid UTF-8 mixed with valid text: a stray byte, a cut
// three-byte sequence, an encoded surrogate and an overlong slash.
inline constexpr std::string_view kInvalidUtf8 =
    "ok \xFF then \xE2\x82 cut \xED\xA0\x80 surrogate \xC0\xAF overlong \xC3\xA9";
// kInvalidUtf8 as lossy_text must decode it.
inline constexpr std::string_view kInvalidUtf8Decoded =
    "ok \xEF\xBF\xBD then \xEF\xBF\xBD cut \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD surrogate "
    "\xEF\xBF\xBD\xEF\xBF\xBD overlong \xC3\xA9";

// Byte `i` of the data written by "out N" (seed 'o') and "err N" (seed 'e'):
// position-dependent, so a lost, repeated or reordered chunk shows.
inline constexpr std::size_t kPatternPeriod = 251;  // prime, so no chunk size lines up with it
inline char pattern_byte(std::size_t i, char seed) {
  return static_cast<char>((i * 131 + static_cast<unsigned char>(seed)) % kPatternPeriod);
}

// `count` pattern bytes from position `offset`. Built from one period by
// doubling, so tens of MiB cost a few copies even under sanitizers.
inline std::string pattern(std::size_t count, char seed, std::size_t offset = 0) {
  std::string bytes;
  bytes.reserve(count);
  for (std::size_t i = 0; i < kPatternPeriod && i < count; ++i) {
    bytes.push_back(pattern_byte(offset + i, seed));
  }
  while (bytes.size() < count) {
    bytes.append(bytes, 0, std::min(bytes.size(), count - bytes.size()));
  }
  return bytes;
}

inline constexpr char kStdoutSeed = 'o';
inline constexpr char kStderrSeed = 'e';

}  // namespace probe
