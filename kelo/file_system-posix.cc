// File operations on POSIX: std::filesystem serves paths of any length.
#include <filesystem>
#include <system_error>
#include <vector>

#include "kelo/platform.h"

namespace kelo {

namespace fs = std::filesystem;

std::vector<DirectoryEntry> list_directory(const fs::path& dir, std::error_code& error) {
  std::vector<DirectoryEntry> entries;
  for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
    std::error_code type_error;
    entries.push_back({it->path(), it->symlink_status(type_error).type()});
  }
  return entries;
}

fs::file_type entry_type(const fs::path& path) {
  std::error_code error;
  return fs::symlink_status(path, error).type();
}

bool make_directory(const fs::path& path, std::error_code& error) {
  const bool created = fs::create_directory(path, error);
  if (error == std::errc::file_exists) {
    error.clear();
  }
  // create_directory reports an existing directory as "not created", and
  // anything else in the way as file_exists; both mean the name is taken.
  return created && !error;
}

void make_directories(const fs::path& path) { fs::create_directories(path); }

void remove_entry(const fs::path& path, std::error_code& error) { fs::remove(path, error); }

void remove_tree(const fs::path& path, std::error_code& error) { fs::remove_all(path, error); }

void replace_file(const fs::path& from, const fs::path& to, std::error_code& error) {
  fs::rename(from, to, error);
}

}  // namespace kelo
