// SHA-256 (FIPS 180-4), for the digests the run records carry. Written here
// rather than taken from a library so that recording adds no dependency to
// the suite, which is also cross-built for Windows with everything static.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace suite {

class Sha256 {
 public:
  Sha256();

  // Adds bytes; may be called any number of times before hex_digest().
  void update(std::string_view bytes);
  // Ends the message and returns its digest as 64 lower-case hex digits.
  // The object is used up afterwards.
  std::string hex_digest();

 private:
  void compress(const std::uint8_t* block);

  std::array<std::uint32_t, 8> state_;
  std::array<std::uint8_t, 64> pending_{};
  std::size_t pending_size_ = 0;
  std::uint64_t total_bytes_ = 0;
};

// The digest of `bytes` in one call.
std::string sha256_hex(std::string_view bytes);

}  // namespace suite
