// File operations on Windows, on the extended-length form of each path.
// MinGW's std::filesystem cannot be trusted past 260 characters: its
// directory_iterator fills a MAX_PATH buffer with the full path and, when
// that fails, lists the current directory instead; its status calls go
// through the C runtime's stat, which refuses the "?" of the "\\?\" prefix.
// So everything here calls the system directly.
#include <windows.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "kelo/platform.h"

namespace kelo {
namespace {

namespace fs = std::filesystem;

std::error_code last_error() {
  return std::error_code(static_cast<int>(GetLastError()), std::system_category());
}

// Reparse points (symbolic links, junctions) count as links: never followed.
fs::file_type type_from_attributes(DWORD attributes) {
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    return fs::file_type::symlink;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return fs::file_type::directory;
  }
  return fs::file_type::regular;
}

bool is_missing(const std::error_code& error) {
  return error.value() == ERROR_FILE_NOT_FOUND || error.value() == ERROR_PATH_NOT_FOUND;
}

}  // namespace

std::vector<DirectoryEntry> list_directory(const fs::path& dir, std::error_code& error) {
  error.clear();
  std::vector<DirectoryEntry> entries;
  std::wstring pattern = extended_length_path(dir).native();
  if (!pattern.ends_with(L'\\')) {
    pattern += L'\\';
  }
  pattern += L'*';
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                   nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) {
    // No match at all, not even ".": an empty drive root.
    if (GetLastError() != ERROR_FILE_NOT_FOUND) {
      error = last_error();
    }
    return entries;
  }
  do {
    const std::wstring_view name = found.cFileName;
    if (name != L"." && name != L"..") {
      entries.push_back({dir / name, type_from_attributes(found.dwFileAttributes)});
    }
  } while (FindNextFileW(search, &found));
  if (GetLastError() != ERROR_NO_MORE_FILES) {
    error = last_error();
    entries.clear();
  }
  FindClose(search);
  return entries;
}

fs::file_type entry_type(const fs::path& path) {
  const DWORD attributes = GetFileAttributesW(extended_length_path(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    return is_missing(last_error()) ? fs::file_type::not_found : fs::file_type::none;
  }
  return type_from_attributes(attributes);
}

bool make_directory(const fs::path& path, std::error_code& error) {
  error.clear();
  if (CreateDirectoryW(extended_length_path(path).c_str(), nullptr)) {
    return true;
  }
  if (GetLastError() != ERROR_ALREADY_EXISTS) {
    error = last_error();
  }
  return false;
}

void make_directories(const fs::path& path) {
  std::error_code error;
  bool created = make_directory(path, error);
  if (error.value() == ERROR_PATH_NOT_FOUND && path.has_parent_path() &&
      path.parent_path() != path) {
    make_directories(path.parent_path());
    created = make_directory(path, error);
  }
  if (!error && !created && entry_type(path) != fs::file_type::directory) {
    error = std::make_error_code(std::errc::file_exists);
  }
  if (error) {
    throw fs::filesystem_error("cannot create directories", path, error);
  }
}

void remove_entry(const fs::path& path, std::error_code& error) {
  error.clear();
  const fs::path system_path = extended_length_path(path);
  const DWORD attributes = GetFileAttributesW(system_path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    if (!is_missing(last_error())) {
      error = last_error();
    }
    return;
  }
  // A link to a directory is removed as a directory: the link goes, not
  // what it points to.
  const bool removed = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                           ? RemoveDirectoryW(system_path.c_str())
                           : DeleteFileW(system_path.c_str());
  if (!removed) {
    error = last_error();
  }
}

void remove_tree(const fs::path& path, std::error_code& error) {
  error.clear();
  if (entry_type(path) == fs::file_type::directory) {
    for (const DirectoryEntry& entry : list_directory(path, error)) {
      if (entry.type == fs::file_type::directory) {
        remove_tree(entry.path, error);
      } else {
        remove_entry(entry.path, error);
      }
      if (error) {
        return;
      }
    }
    if (error) {
      return;
    }
  }
  remove_entry(path, error);
}

void replace_file(const fs::path& from, const fs::path& to, std::error_code& error) {
  error.clear();
  if (!MoveFileExW(extended_length_path(from).c_str(), extended_length_path(to).c_str(),
                   MOVEFILE_REPLACE_EXISTING)) {
    error = last_error();
  }
}

}  // namespace kelo
