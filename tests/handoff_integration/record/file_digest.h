// What the record says of a file's bytes. Every listing reads the bytes as
// they are then: nothing is remembered from an earlier listing, since a
// file rewritten with the same size and modification time (or within the
// timestamp's granularity) would otherwise be recorded with the digest of
// bytes it no longer holds. A file past kHashedSizeLimit is not read at
// all, so no file stalls a case.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace suite {

// Files larger than this are recorded by size and identity only.
inline constexpr std::uintmax_t kHashedSizeLimit = std::uintmax_t{16} << 20;

struct FileDigest {
  // One of these is set, the first member of the record entry it becomes:
  std::string sha256;    // SHA-256 of the bytes
  std::string not_read;  // why the bytes were not read (too large)
  std::string error;     // the file could not be read
};

// The file's identity as text ("<device>:<inode>", or the path where the
// system has no inodes); empty when it cannot be found.
std::string file_identity(const std::filesystem::path& file);

// The digest of `file`'s bytes as they are now.
FileDigest digest_file(const std::filesystem::path& file);

// Whether `file` holds the same bytes as `known` now.
bool same_file_content(const std::filesystem::path& file, const std::filesystem::path& known);

}  // namespace suite
