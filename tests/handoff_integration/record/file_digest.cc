#include "record/file_digest.h"

#include <algorithm>
#include <fstream>
#include <string_view>
#include <system_error>

#include "record/sha256.h"

namespace suite {
namespace {

constexpr std::size_t kReadChunk = std::size_t{1} << 16;

// Calls `take` with the first `length` bytes of `in`, a chunk at a time;
// false when there are fewer.
template <class Take>
bool read_bytes(std::ifstream& in, std::uint64_t length, Take take) {
  std::string chunk(kReadChunk, '\0');
  for (std::uint64_t left = length; left > 0;) {
    const auto want = static_cast<std::streamsize>(std::min<std::uint64_t>(left, chunk.size()));
    in.read(chunk.data(), want);
    const auto got = in.gcount();
    if (got <= 0) {
      return false;
    }
    take(std::string_view(chunk.data(), static_cast<std::size_t>(got)));
    left -= static_cast<std::uint64_t>(got);
  }
  return true;
}

}  // namespace

FileDigest digest_file(const std::filesystem::path& file) {
  FileDigest digest;
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(file, error);
  if (error) {
    digest.error = "cannot be examined";
    return digest;
  }
  if (size > kHashedSizeLimit) {
    digest.not_read = "larger than " + std::to_string(kHashedSizeLimit >> 20) +
                      " MiB: recorded by size and identity, not read";
    return digest;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    digest.error = "cannot be opened";
    return digest;
  }
  Sha256 hash;
  if (!read_bytes(in, size, [&hash](std::string_view bytes) { hash.update(bytes); })) {
    digest.error = "cannot be read to its end";
    return digest;
  }
  digest.sha256 = hash.hex_digest();
  return digest;
}

bool same_file_content(const std::filesystem::path& file, const std::filesystem::path& known) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(file, error);
  if (error) {
    return false;
  }
  const std::uintmax_t known_size = std::filesystem::file_size(known, error);
  if (error || known_size != size) {
    return false;
  }
  if (const std::string identity = file_identity(file);
      !identity.empty() && identity == file_identity(known)) {
    return true;  // the same file, or a hard link to it
  }
  std::ifstream mine(file, std::ios::binary);
  std::ifstream theirs(known, std::ios::binary);
  if (!mine || !theirs) {
    return false;
  }
  std::string other(kReadChunk, '\0');
  bool same = true;
  const bool read = read_bytes(mine, size, [&](std::string_view bytes) {
    if (!same) {
      return;
    }
    theirs.read(other.data(), static_cast<std::streamsize>(bytes.size()));
    same = static_cast<std::size_t>(theirs.gcount()) == bytes.size() &&
           std::string_view(other.data(), bytes.size()) == bytes;
  });
  return read && same;
}

}  // namespace suite
