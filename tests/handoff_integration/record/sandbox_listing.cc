#include "record/sandbox_listing.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "record/sha256.h"
#include "text.h"

namespace suite {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kReadChunk = std::size_t{1} << 16;

// Calls `take` with the file's bytes, a chunk at a time; false when the
// file cannot be read to its end.
template <class Take>
bool read_chunks(const fs::path& file, Take take) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    return false;
  }
  std::string chunk(kReadChunk, '\0');
  while (in) {
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    const auto got = static_cast<std::size_t>(in.gcount());
    if (got > 0 && !take(std::string_view(chunk.data(), got))) {
      return true;
    }
  }
  return in.eof();
}

bool same_bytes(const fs::path& a, const fs::path& b) {
  std::ifstream other(b, std::ios::binary);
  if (!other) {
    return false;
  }
  bool same = true;
  std::string theirs(kReadChunk, '\0');
  const bool read = read_chunks(a, [&](std::string_view mine) {
    other.read(theirs.data(), static_cast<std::streamsize>(mine.size()));
    same = static_cast<std::size_t>(other.gcount()) == mine.size() &&
           std::string_view(theirs.data(), mine.size()) == mine;
    return same;
  });
  return read && same && other.peek() == std::ifstream::traits_type::eof();
}

class Lister {
 public:
  Lister(const PathPlaceholders& placeholders, const std::optional<KnownFile>& known,
         std::size_t entry_limit)
      : placeholders_(placeholders), known_(known), entry_limit_(entry_limit) {}

  // Lists `dir` into `entries`; false once the entry limit is reached. A
  // folder that cannot be read gets an "error" in `owner`, its own entry,
  // which is written before anything is added to `entries` (adding may move
  // the entry that `owner` refers to).
  bool list(const fs::path& dir, const std::string& relative, nlohmann::ordered_json& entries,
            nlohmann::ordered_json& owner) {
    std::error_code error;
    std::vector<fs::path> children;
    for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
      children.push_back(it->path());
    }
    if (error) {
      owner["error"] = placeholders_.apply(describe_error(error, dir));
    }
    std::ranges::sort(children);
    for (const fs::path& child : children) {
      if (entries.size() >= entry_limit_) {
        return false;
      }
      const std::string path = relative + (relative.empty() ? "" : "/") +
                               placeholders_.apply(path_text(child.filename()));
      entries.push_back(describe(child, path));
      nlohmann::ordered_json& entry = entries.back();
      if (entry["kind"] == "dir" && !list(child, path, entries, entry)) {
        return false;
      }
    }
    return true;
  }

 private:
  nlohmann::ordered_json describe(const fs::path& path, const std::string& relative) {
    nlohmann::ordered_json entry = {{"path", relative}};
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    if (fs::is_symlink(status)) {
      entry["kind"] = "symlink";
      const fs::path target = fs::read_symlink(path, error);
      entry["target"] = error ? "(unreadable)" : placeholders_.apply(path_text(target));
    } else if (fs::is_directory(status)) {
      entry["kind"] = "dir";
    } else if (fs::is_regular_file(status)) {
      entry["kind"] = "file";
      describe_file(path, entry);
    } else {
      entry["kind"] = error ? "unreadable" : "other";
    }
    return entry;
  }

  void describe_file(const fs::path& path, nlohmann::ordered_json& entry) {
    std::error_code error;
    const std::uintmax_t size = fs::file_size(path, error);
    if (error) {
      entry["error"] = placeholders_.apply(describe_error(error, path));
      return;
    }
    entry["size"] = size;
    if (size <= kRecordedContentLimit) {
      std::string bytes;
      if (!read_chunks(path, [&bytes](std::string_view chunk) {
            bytes.append(chunk);
            return true;
          })) {
        entry["error"] = "cannot read " + placeholders_.apply(path_text(path));
        return;
      }
      std::string text = placeholders_.apply(bytes);
      if (lossy_text(text) == text) {
        entry["content"] = std::move(text);
      } else {
        entry["sha256"] = sha256_hex(text);
      }
      return;
    }
    if (known_ && size == known_size() && same_bytes(path, known_->path)) {
      entry["same_as"] = known_->name;
      return;
    }
    Sha256 hash;
    if (read_chunks(path, [&hash](std::string_view chunk) {
          hash.update(chunk);
          return true;
        })) {
      entry["sha256"] = hash.hex_digest();
    } else {
      entry["error"] = "cannot read " + placeholders_.apply(path_text(path));
    }
  }

  std::uintmax_t known_size() {
    if (!known_size_) {
      std::error_code error;
      known_size_ = fs::file_size(known_->path, error);
      if (error) {
        known_size_ = static_cast<std::uintmax_t>(-1);
      }
    }
    return *known_size_;
  }

  const PathPlaceholders& placeholders_;
  const std::optional<KnownFile>& known_;
  std::size_t entry_limit_;
  std::optional<std::uintmax_t> known_size_;
};

}  // namespace

nlohmann::ordered_json list_sandbox_folder(const fs::path& root, std::string_view label,
                                           const PathPlaceholders& placeholders,
                                           const std::optional<KnownFile>& known,
                                           std::size_t entry_limit) {
  nlohmann::ordered_json folder = {{"root", label}, {"entries", nlohmann::ordered_json::array()}};
  std::error_code error;
  if (!fs::is_directory(fs::symlink_status(root, error))) {
    folder["missing"] = true;
    return folder;
  }
  Lister lister(placeholders, known, entry_limit);
  if (!lister.list(root, "", folder["entries"], folder)) {
    folder["listing_stopped_after"] = entry_limit;
  }
  return folder;
}

}  // namespace suite
