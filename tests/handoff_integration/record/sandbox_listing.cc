/*
 * Lists a sandbox folder as one flat JSON array covering the whole tree, each entry with a path
 * relative to the root and a kind. Lister walks depth first and adds a folder's entry before those
 * of its contents. A regular file is described by the first of these that applies: a match with
 * the known file, its text when small, or a digest. The entry limit counts the whole tree, and
 * reaching it ends the walk at every level.
 */
#include "record/sandbox_listing.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "record/file_digest.h"
#include "record/sha256.h"
#include "text/text.h"

namespace suite {
namespace {

namespace fs = std::filesystem;

// The whole of a small file; nullopt when it cannot be read.
std::optional<std::string> read_small_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    return std::nullopt;
  }
  // The extra parentheses keep this from being parsed as a function declaration.
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    return std::nullopt;
  }
  return bytes;
}

// Keeps references to the placeholders and the known file, so it must not outlive them.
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
    // increment() with an error code reports a failure through `error` instead of throwing, and
    // that ends the loop.
    for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
      children.push_back(it->path());
    }
    if (error) {
      owner["error"] = placeholders_.apply(describe_error(error, dir));
    }
    // The order in which a directory is read is unspecified; sorting makes listings of the same
    // files comparable.
    std::ranges::sort(children);
    for (const fs::path& child : children) {
      // `entries` is shared by all levels, so the limit is not per folder. With a limit of 3, a
      // third entry still goes in and a further child stops the walk.
      if (entries.size() >= entry_limit_) {
        return false;
      }
      const std::string path = relative + (relative.empty() ? "" : "/") +
                               placeholders_.apply(path_text(child.filename()));
      entries.push_back(describe(child, path));
      nlohmann::ordered_json& entry = entries.back();
      // A link has the kind "symlink" and is not entered, so a link to a parent folder cannot make
      // the walk loop.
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
    // Looks at the link itself; following it would record the target's kind instead.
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
    // Before the content: a script tool is small, and its text would
    // otherwise differ between two tools in every case that copies it.
    if (known_ && same_file_content(path, known_->path)) {
      entry["same_as"] = known_->name;
      return;
    }
    if (size <= kRecordedContentLimit) {
      const std::optional<std::string> bytes = read_small_file(path);
      if (!bytes) {
        entry["error"] = "cannot read " + placeholders_.apply(path_text(path));
        return;
      }
      std::string text = placeholders_.apply(*bytes);
      // Text is stored only if lossy_text leaves it unchanged; otherwise its digest, taken after
      // replacement, is recorded.
      if (lossy_text(text) == text) {
        entry["content"] = std::move(text);
      } else {
        entry["sha256"] = sha256_hex(text);
      }
      return;
    }
    // Unlike the digest of a small file, this one is of the bytes on disk, with no placeholders
    // written in.
    const FileDigest digest = digest_file(path);
    if (!digest.sha256.empty()) {
      entry["sha256"] = digest.sha256;
    } else if (!digest.not_read.empty()) {
      entry["not_read"] = digest.not_read;
      // With no digest to compare, size and identity are what tells this file from another.
      entry["identity"] = file_identity(path);
    } else {
      entry["error"] = placeholders_.apply(path_text(path)) + ": " + digest.error;
    }
  }

  const PathPlaceholders& placeholders_;
  const std::optional<KnownFile>& known_;
  std::size_t entry_limit_;
};

}  // namespace

nlohmann::ordered_json list_sandbox_folder(const fs::path& root, std::string_view label,
                                           const PathPlaceholders& placeholders,
                                           const std::optional<KnownFile>& known,
                                           std::size_t entry_limit) {
  nlohmann::ordered_json folder = {{"root", label}, {"entries", nlohmann::ordered_json::array()}};
  std::error_code error;
  // A root that is itself a link also counts as missing, since symlink_status does not follow it.
  if (!fs::is_directory(fs::symlink_status(root, error))) {
    folder["missing"] = true;
    return folder;
  }
  Lister lister(placeholders, known, entry_limit);
  // False means that at least one child was left out; a tree of exactly `entry_limit` entries is
  // complete and gets no mark.
  if (!lister.list(root, "", folder["entries"], folder)) {
    folder["listing_stopped_after"] = entry_limit;
  }
  return folder;
}

}  // namespace suite
