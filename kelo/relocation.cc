#include "kelo/relocation.h"

#include <string>
#include <system_error>

#include "kelo/platform.h"

namespace kelo {
namespace {

namespace fs = std::filesystem;

// "msg.json" -> "msg.relocated-1.json", "msg.relocated-2.json", ...
fs::path fresh_name(const fs::path& taken, unsigned attempt) {
  return taken.parent_path() / (taken.stem().string() + ".relocated-" + std::to_string(attempt) +
                                taken.extension().string());
}

void move_one(const fs::path& from, const fs::path& to, RelocationResult& result) {
  std::error_code error;
  MoveOutcome outcome = move_file_no_replace(from, to, error);
  for (unsigned attempt = 1; outcome == MoveOutcome::kDestinationExists; ++attempt) {
    outcome = move_file_no_replace(from, fresh_name(to, attempt), error);
    if (outcome == MoveOutcome::kMoved) ++result.renamed;
  }
  if (outcome == MoveOutcome::kFailed) {
    throw fs::filesystem_error("cannot move perch file", from, to, error);
  }
  ++result.moved;
}

// Creates a directory under the first fresh name of `taken` that nothing
// uses yet. Creating it, rather than checking first, is what claims the name.
fs::path claim_fresh_directory(const fs::path& taken) {
  for (unsigned attempt = 1;; ++attempt) {
    const fs::path candidate = fresh_name(taken, attempt);
    std::error_code error;
    if (fs::create_directory(candidate, error)) return candidate;
    if (error && error != std::errc::file_exists) {
      throw fs::filesystem_error("cannot create perch directory", candidate, error);
    }
  }
}

void merge(const fs::path& from, const fs::path& to, RelocationResult& result) {
  fs::create_directories(to);
  for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
    const fs::path destination = to / entry.path().filename();
    if (!entry.is_directory() || entry.is_symlink()) {
      move_one(entry.path(), destination, result);
      continue;
    }
    std::error_code error;
    const fs::file_status there = fs::symlink_status(destination, error);
    if (fs::exists(there) && !fs::is_directory(there)) {
      // A file or a link has the name: the directory goes beside it, whole.
      merge(entry.path(), claim_fresh_directory(destination), result);
      ++result.renamed;
      continue;
    }
    merge(entry.path(), destination, result);
  }
}

}  // namespace

RelocationResult relocate_perch(const fs::path& from, const fs::path& to) {
  RelocationResult result;
  merge(from, to, result);
  fs::remove_all(from);
  return result;
}

}  // namespace kelo
