#include "kelo/relocation.h"

#include <string>
#include <system_error>
#include <vector>

#include "kelo/platform.h"

namespace kelo {
namespace {

namespace fs = std::filesystem;

// "msg.json" -> "msg.relocated-1.json", "msg.relocated-2.json", ...
// Built from the path's own pieces, so a name outside the ANSI code page
// keeps its characters on Windows.
fs::path fresh_name(const fs::path& taken, unsigned attempt) {
  fs::path name = taken.stem();
  name += ".relocated-" + std::to_string(attempt);
  name += taken.extension();
  return taken.parent_path() / name;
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
    if (make_directory(candidate, error)) return candidate;
    if (error) {
      throw fs::filesystem_error("cannot create perch directory", candidate, error);
    }
  }
}

void merge(const fs::path& from, const fs::path& to, RelocationResult& result) {
  make_directories(to);
  std::error_code error;
  const std::vector<DirectoryEntry> entries = list_directory(from, error);
  if (error) {
    throw fs::filesystem_error("cannot list perch directory", from, error);
  }
  for (const DirectoryEntry& entry : entries) {
    const fs::path destination = to / entry.path.filename();
    if (entry.type != fs::file_type::directory) {
      move_one(entry.path, destination, result);
      continue;
    }
    const fs::file_type there = entry_type(destination);
    if (there != fs::file_type::not_found && there != fs::file_type::none &&
        there != fs::file_type::directory) {
      // A file or a link has the name: the directory goes beside it, whole.
      merge(entry.path, claim_fresh_directory(destination), result);
      ++result.renamed;
      continue;
    }
    merge(entry.path, destination, result);
  }
}

}  // namespace

RelocationResult relocate_perch(const fs::path& from, const fs::path& to) {
  RelocationResult result;
  merge(from, to, result);
  std::error_code error;
  remove_tree(from, error);
  if (error) {
    throw fs::filesystem_error("cannot remove perch directory", from, error);
  }
  return result;
}

}  // namespace kelo
