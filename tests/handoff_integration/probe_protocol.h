// What driver_probe writes, shared by the probe and the driver's tests so
// both sides agree on every byte.
#pragma once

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
inline char pattern_byte(std::size_t i, char seed) {
  return static_cast<char>((i * 131 + static_cast<unsigned char>(seed)) % 251);
}

inline std::string pattern(std::size_t count, char seed, std::size_t offset = 0) {
  std::string bytes(count, '\0');
  for (std::size_t i = 0; i < count; ++i) bytes[i] = pattern_byte(offset + i, seed);
  return bytes;
}

inline constexpr char kStdoutSeed = 'o';
inline constexpr char kStderrSeed = 'e';

}  // namespace probe
