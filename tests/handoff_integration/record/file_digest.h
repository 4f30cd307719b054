// What the record says of a file's bytes, found without stalling a case: a
// file is read at most once per identity (device, inode, size and
// modification time), so the listing after each run of a case reads only
// what changed; a sparse file's holes are not read; and a file past
// kHashedSizeLimit is not read at all.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace suite {

// Files larger than this are recorded by size and identity only.
inline constexpr std::uintmax_t kHashedSizeLimit = std::uintmax_t{16} << 20;

struct FileDigest {
  // One of these is set, the first member of the record entry it becomes:
  std::string sha256;       // SHA-256 of the bytes: the file has no holes
  std::string data_sha256;  // the file has holes: SHA-256 of "<offset>+<length>\n" and
                            // the bytes of each part that holds data, in order
  std::string not_read;     // why the bytes were not read (too large)
  std::string error;        // the file could not be read
};

// The file's identity as text ("<device>:<inode>", or the path where the
// system has no inodes); empty when it cannot be found.
std::string file_identity(const std::filesystem::path& file);

// The digest of `file`, hashed once for each identity it has had.
FileDigest digest_file(const std::filesystem::path& file);

// Whether `file` holds the same bytes as `known`; compared once for each
// pair of identities.
bool same_file_content(const std::filesystem::path& file, const std::filesystem::path& known);

}  // namespace suite
