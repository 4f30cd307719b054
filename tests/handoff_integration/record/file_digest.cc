/*
 * Hashes files and compares pairs of them in chunks, keeping the answers in one cache shared by
 * the whole process. digest_file() and same_file_content() start with stat_file(), build a key
 * from identity and version, and read bytes only when the cache has no entry for it. The mutex
 * guards lookup and insertion but is free during the reading, so a slow file does not hold up
 * other threads. Two threads may therefore read the same file at once, and emplace() then keeps
 * the entry stored first.
 */
#include "record/file_digest.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include "record/file_extents.h"
#include "record/sha256.h"

namespace suite {
namespace {

constexpr std::size_t kReadChunk = std::size_t{1} << 16;

// Results by identity and version (size and modification time), for the
// life of the suite process: every run of a case lists the same sandbox.
struct Cache {
  std::mutex mutex;
  std::map<std::string, FileDigest> digests;
  std::map<std::string, bool> same_content;
};

// Built on the first call; C++ makes that initialisation happen once even when several threads
// arrive together.
Cache& cache() {
  static Cache instance;
  return instance;
}

// The version is part of the key, so a file rewritten in place with another size or modification
// time gets a new entry.
std::string key_of(const FileStat& stat) { return stat.identity + "/" + stat.version; }

// Calls `take` with the bytes of `extent`, a chunk at a time; false when
// they cannot all be read.
template <class Take>
bool read_extent(std::ifstream& in, const Extent& extent, Take take) {
  // A read that hit the end of the file leaves failure flags set, and seekg() would then do
  // nothing.
  in.clear();
  in.seekg(static_cast<std::streamoff>(extent.offset));
  std::string chunk(kReadChunk, '\0');
  // An extent of 150000 bytes arrives as chunks of 65536, 65536 and 18928. A file that became
  // shorter since it was examined gives no bytes before `left` reaches zero, which is the false
  // return.
  for (std::uint64_t left = extent.length; left > 0;) {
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

FileDigest compute_digest(const std::filesystem::path& file, const FileStat& stat) {
  FileDigest digest;
  // Tested before the file is opened. The shift turns the limit back into MiB, so the message says
  // 16.
  if (stat.size > kHashedSizeLimit) {
    digest.not_read = "larger than " + std::to_string(kHashedSizeLimit >> 20) +
                      " MiB: recorded by size and identity, not read";
    return digest;
  }
  const std::optional<std::vector<Extent>> extents = data_extents(file, stat.size);
  std::ifstream in(file, std::ios::binary);
  if (!extents || !in) {
    digest.error = "cannot be opened";
    return digest;
  }
  // Dense means one extent covering the whole file. An empty file has no extents and so is not
  // dense, but its hash still goes to sha256 because of the size test below.
  const bool dense =
      extents->size() == 1 && extents->front().offset == 0 && extents->front().length == stat.size;
  Sha256 hash;
  for (const Extent& extent : *extents) {
    // The offset and length go into the hash so that equal data lying at different places in two
    // sparse files gives different digests.
    if (!dense) {
      hash.update(std::to_string(extent.offset) + "+" + std::to_string(extent.length) + "\n");
    }
    if (!read_extent(in, extent, [&hash](std::string_view bytes) { hash.update(bytes); })) {
      digest.error = "cannot be read to its end";
      return digest;
    }
  }
  (dense || stat.size == 0 ? digest.sha256 : digest.data_sha256) = hash.hex_digest();
  return digest;
}

// The caller has found both sizes equal to `size`. After a difference the callback ignores the
// remaining chunks, though read_extent() still goes through `a` to its end.
bool compare_content(const std::filesystem::path& a, const std::filesystem::path& b,
                     std::uint64_t size) {
  std::ifstream mine(a, std::ios::binary);
  std::ifstream theirs(b, std::ios::binary);
  if (!mine || !theirs) {
    return false;
  }
  std::string other(kReadChunk, '\0');
  bool same = true;
  const bool read = read_extent(mine, {0, size}, [&](std::string_view bytes) {
    if (!same) {
      return;
    }
    theirs.read(other.data(), static_cast<std::streamsize>(bytes.size()));
    same = static_cast<std::size_t>(theirs.gcount()) == bytes.size() &&
           std::string_view(other.data(), bytes.size()) == bytes;
  });
  return read && same;
}

}  // namespace

std::string file_identity(const std::filesystem::path& file) {
  const std::optional<FileStat> stat = stat_file(file);
  return stat ? stat->identity : std::string();
}

FileDigest digest_file(const std::filesystem::path& file) {
  const std::optional<FileStat> stat = stat_file(file);
  if (!stat) {
    FileDigest digest;
    digest.error = "cannot be examined";
    return digest;
  }
  const std::string key = key_of(*stat);
  {
    const std::lock_guard lock(cache().mutex);
    if (const auto it = cache().digests.find(key); it != cache().digests.end()) {
      return it->second;
    }
  }
  FileDigest digest = compute_digest(file, *stat);
  const std::lock_guard lock(cache().mutex);
  cache().digests.emplace(key, digest);
  return digest;
}

bool same_file_content(const std::filesystem::path& file, const std::filesystem::path& known) {
  const std::optional<FileStat> a = stat_file(file);
  const std::optional<FileStat> b = stat_file(known);
  if (!a || !b || a->size != b->size) {
    return false;
  }
  if (a->identity == b->identity) {
    return true;  // the same file, or a hard link to it
  }
  // The key keeps the order of the arguments, so asking with the two files swapped is a separate
  // entry.
  const std::string key = key_of(*a) + "=" + key_of(*b);
  {
    const std::lock_guard lock(cache().mutex);
    if (const auto it = cache().same_content.find(key); it != cache().same_content.end()) {
      return it->second;
    }
  }
  const bool same = compare_content(file, known, a->size);
  const std::lock_guard lock(cache().mutex);
  cache().same_content.emplace(key, same);
  return same;
}

}  // namespace suite
