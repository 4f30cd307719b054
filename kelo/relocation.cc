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

void move_one(const fs::path& from, const fs::path& to, bool keep_under_fresh_name,
              RelocationResult& result) {
  std::error_code error;
  MoveOutcome outcome = move_file_no_replace(from, to, error);
  for (unsigned attempt = 1; outcome == MoveOutcome::kDestinationExists && keep_under_fresh_name;
       ++attempt) {
    outcome = move_file_no_replace(from, fresh_name(to, attempt), error);
    if (outcome == MoveOutcome::kMoved) {
      ++result.renamed;
      return;
    }
  }
  switch (outcome) {
    case MoveOutcome::kMoved:
      ++result.moved;
      return;
    case MoveOutcome::kDestinationExists:
      ++result.dropped;
      return;
    case MoveOutcome::kFailed:
      throw fs::filesystem_error("cannot move perch file", from, to, error);
  }
}

void merge(const fs::path& from, const fs::path& to, bool in_inbox, RelocationResult& result) {
  fs::create_directories(to);
  for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
    const fs::path name = entry.path().filename();
    const fs::path destination = to / name;
    if (entry.is_directory() && !entry.is_symlink()) {
      std::error_code error;
      const fs::file_status there = fs::symlink_status(destination, error);
      if (fs::exists(there) && !fs::is_directory(there)) {
        ++result.dropped;  // the new place has a file of that name; it wins
        continue;
      }
      merge(entry.path(), destination, in_inbox || name == "inbox", result);
      continue;
    }
    move_one(entry.path(), destination, in_inbox, result);
  }
}

}  // namespace

RelocationResult relocate_perch(const fs::path& from, const fs::path& to) {
  RelocationResult result;
  merge(from, to, /*in_inbox=*/false, result);
  fs::remove_all(from);
  return result;
}

}  // namespace kelo
