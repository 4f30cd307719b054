// Removal through handles opened with FILE_FLAG_OPEN_REPARSE_POINT: a
// symbolic link or junction planted in the tree is opened, cleared of its
// read-only attribute and deleted as itself, never entered. Directories are
// listed through the same handle they are deleted with.
//
// Removal never leaves the sandbox's volume. On Windows another volume, or
// another folder of the same one, can only be reached through a reparse
// point: a junction, a volume mount point (the same tag) or a directory
// symbolic link. So a directory that carries a reparse point of any kind is
// deleted as itself, like a link, and never listed or emptied: the files
// behind it, maybe a folder outside the sandbox, stay as they are.
//
// Other programs open files they have no business with: search indexers and
// virus scanners look at every new file for a moment. A file deleted the old
// way keeps its name until the last handle to it is closed, so its folder
// cannot go meanwhile; with POSIX semantics (Windows 10 1709 and later) the
// name goes at once, and the old way is taken only where the system refuses
// them. A file held without delete sharing cannot be deleted at all until it
// is let go. Either way the tree is gone over again after a short pause,
// longer each time, for a few seconds in all, before the removal reports the
// file that is still held. Only then: an entry that fails for any other
// reason is reported at once.
//
// Every path is opened in its "\\?\" form. The plain form is rewritten by
// the system before it reaches the file system: "aux", "NUL", "con.txt" and
// "COM1" name devices in any folder, a trailing dot or space is dropped
// ("dot." opens "dot"), and a path of 260 characters or more is refused
// where long paths are not enabled. A tool can leave any of these names.
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "case_end/remove_tree.h"
#include "case_end/remove_tree_message.h"
#include "process/subprocess.h"
#include "text/text.h"

namespace suite {
namespace {

using std::chrono::milliseconds;

// Room for one batch of directory entries.
constexpr DWORD kListBytes = 64 * 1024;

// How long removal waits in all for other programs to let go of files in
// the tree, and its pauses between attempts: short at first, since most
// holders let go within milliseconds, then longer.
constexpr milliseconds kHeldWait{5000};
constexpr milliseconds kFirstPause{10};
constexpr milliseconds kLongestPause{500};

// FileDispositionInfoEx, which the headers declare only for newer targets
// than ours; the value is fixed by the system's ABI.
constexpr auto kFileDispositionInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);
constexpr DWORD kDispositionDelete = 0x1;          // FILE_DISPOSITION_FLAG_DELETE
constexpr DWORD kDispositionPosixSemantics = 0x2;  // FILE_DISPOSITION_FLAG_POSIX_SEMANTICS

constexpr std::wstring_view kExtendedPrefix = L"\\\\?\\";
constexpr std::wstring_view kExtendedUncPrefix = L"\\\\?\\UNC\\";

// `path` as the system reads it, made absolute and normalised once, in the
// "\\?\" form that no later step rewrites; unchanged when already in it or
// when it cannot be made absolute.
std::filesystem::path extended(const std::filesystem::path& path) {
  const std::wstring& given = path.native();
  if (given.starts_with(kExtendedPrefix)) return path;
  const DWORD size = ::GetFullPathNameW(given.c_str(), 0, nullptr, nullptr);
  if (size == 0) return path;
  std::wstring full(size, L'\0');
  const DWORD n = ::GetFullPathNameW(given.c_str(), size, full.data(), nullptr);
  if (n == 0 || n >= size) return path;
  full.resize(n);
  if (full.starts_with(L"\\\\")) {
    return std::filesystem::path(std::wstring(kExtendedUncPrefix) + full.substr(2));
  }
  return std::filesystem::path(std::wstring(kExtendedPrefix) + full);
}

// The path as a person gave it, for messages: without the "\\?\" prefix.
std::string shown(const std::filesystem::path& path) {
  const std::wstring& native = path.native();
  if (native.starts_with(kExtendedUncPrefix)) {
    return path_text(std::filesystem::path(L"\\\\" + native.substr(kExtendedUncPrefix.size())));
  }
  if (native.starts_with(kExtendedPrefix)) {
    return path_text(std::filesystem::path(native.substr(kExtendedPrefix.size())));
  }
  return path_text(path);
}

// Whether the entry that CreateFileW could not open for `error` is gone. A
// missing file is; a missing path only when the folder it was to be in is
// gone too, or is no folder: else the folder is there and still the way to
// the entry was not found, and the entry may well be there.
bool is_gone(const std::filesystem::path& path, DWORD error) {
  if (error == ERROR_FILE_NOT_FOUND) return true;
  if (error != ERROR_PATH_NOT_FOUND) return false;
  const DWORD parent = ::GetFileAttributesW(path.parent_path().c_str());
  if (parent != INVALID_FILE_ATTRIBUTES) return (parent & FILE_ATTRIBUTE_DIRECTORY) == 0;
  const DWORD parent_error = ::GetLastError();
  return parent_error == ERROR_FILE_NOT_FOUND || parent_error == ERROR_PATH_NOT_FOUND;
}

// How a system without POSIX deletion (older Windows, Wine, some file
// systems) refuses the request.
bool is_unsupported(DWORD error) {
  return error == ERROR_INVALID_PARAMETER || error == ERROR_INVALID_FUNCTION ||
         error == ERROR_NOT_SUPPORTED;
}

// Marks the entry behind `handle` for deletion: with POSIX semantics where
// the system has them, else the old way. The system's error code, or 0.
DWORD delete_through(HANDLE handle) {
  struct {
    DWORD Flags;
  } posix{kDispositionDelete | kDispositionPosixSemantics};
  if (::SetFileInformationByHandle(handle, kFileDispositionInfoEx, &posix, sizeof posix)) return 0;
  if (const DWORD error = ::GetLastError(); !is_unsupported(error)) return error;
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  if (::SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition)) {
    return 0;
  }
  return ::GetLastError();
}

// The names in the directory behind `handle`, "." and ".." left out; the
// system's error code, or 0, in `error`. Listed through the handle itself: a
// second open by path (as FindFirstFile makes) would have to share the
// DELETE access this handle holds, and is refused where it does not.
std::vector<std::wstring> list_names(HANDLE handle, DWORD& error) {
  std::vector<std::wstring> names;
  auto buffer = std::make_unique<LONGLONG[]>(kListBytes / sizeof(LONGLONG));
  FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
  while (::GetFileInformationByHandleEx(handle, kind, buffer.get(), kListBytes)) {
    kind = FileIdBothDirectoryInfo;
    auto* bytes = reinterpret_cast<unsigned char*>(buffer.get());
    for (;;) {
      const auto* info = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(bytes);
      const std::wstring name(info->FileName, info->FileNameLength / sizeof(wchar_t));
      if (name != L"." && name != L"..") names.push_back(name);
      if (info->NextEntryOffset == 0) break;
      bytes += info->NextEntryOffset;
    }
  }
  error = ::GetLastError();
  if (error == ERROR_NO_MORE_FILES) error = 0;
  return names;
}

// One pass over the tree.
class Remover {
 public:
  std::string first_error;
  // Something in the tree is held by another program, which may let go:
  // another pass after a pause may get further.
  bool held = false;

  // Removes `path` with everything below it. True when the entry is gone or
  // marked for deletion (which, the old way, takes effect once every other
  // program has closed it).
  bool remove_entry(const std::filesystem::path& path) {
    UniqueHandle handle(::CreateFileW(
        path.c_str(), DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | FILE_LIST_DIRECTORY,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle.valid()) {
      const DWORD error = ::GetLastError();
      if (is_gone(path, error)) return true;
      // Open in another program that does not share deletion, or deleted
      // the old way and still open there.
      if (error == ERROR_SHARING_VIOLATION || error == ERROR_DELETE_PENDING) held = true;
      note(path, error);
      return false;
    }
    FILE_BASIC_INFO basic{};
    if (!::GetFileInformationByHandleEx(handle.get(), FileBasicInfo, &basic, sizeof basic)) {
      note(path, ::GetLastError());
      return false;
    }
    // A read-only entry cannot be deleted; the attribute is the entry's own,
    // also for a link, since the handle is the link's.
    if ((basic.FileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
      FILE_BASIC_INFO cleared{};
      cleared.FileAttributes = basic.FileAttributes & ~FILE_ATTRIBUTE_READONLY;
      if (cleared.FileAttributes == 0) cleared.FileAttributes = FILE_ATTRIBUTE_NORMAL;
      if (!::SetFileInformationByHandle(handle.get(), FileBasicInfo, &cleared, sizeof cleared)) {
        note(path, ::GetLastError());
      }
    }
    // Any reparse point, whatever its tag, is deleted as itself: see the top.
    const bool is_link = (basic.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    const bool is_dir = (basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    std::vector<std::wstring> deleted;
    if (is_dir && !is_link) deleted = empty_directory(handle.get(), path);
    const DWORD error = delete_through(handle.get());
    if (error == ERROR_DIR_NOT_EMPTY) {
      note_held_entry(handle.get(), path, deleted);
      return false;
    }
    if (error != 0) {
      note(path, error);
      return false;
    }
    return true;
  }

 private:
  void note(const std::filesystem::path& path, DWORD error) {
    note(path, std::error_code(static_cast<int>(error), std::system_category()).message());
  }
  void note(const std::filesystem::path& path, const std::string& what) {
    if (!first_error.empty()) return;
    first_error = shown_path(shown(path)) + ": " + what;
  }

  // Removes every entry of the directory; the names of those it marked for
  // deletion.
  std::vector<std::wstring> empty_directory(HANDLE handle, const std::filesystem::path& dir) {
    DWORD error = 0;
    std::vector<std::wstring> names = list_names(handle, error);
    if (error != 0) note(dir, error);
    // Names first, removal after: the listing is not changed while it is read.
    std::vector<std::wstring> deleted;
    for (std::wstring& name : names) {
      if (remove_entry(dir / name)) deleted.push_back(std::move(name));
    }
    return deleted;
  }

  // The directory `dir` is not empty after its entries were gone over.
  // What is still listed among the entries marked for deletion is open in
  // another program, which keeps its name alive: that entry is named, not
  // its folder, and another pass may get further. An entry that was never
  // deleted has had its error noted already; waiting would not help it.
  void note_held_entry(HANDLE handle, const std::filesystem::path& dir,
                       const std::vector<std::wstring>& deleted) {
    DWORD error = 0;
    for (const std::wstring& name : list_names(handle, error)) {
      if (std::find(deleted.begin(), deleted.end(), name) != deleted.end()) {
        held = true;
        note(dir / name, "deleted, but still open in another program");
        return;
      }
    }
    note(dir, ERROR_DIR_NOT_EMPTY);
  }
};

}  // namespace

std::string remove_tree(const std::filesystem::path& given_root) {
  const std::filesystem::path root = extended(given_root);
  const auto deadline = std::chrono::steady_clock::now() + kHeldWait;
  for (milliseconds pause = kFirstPause;; pause = std::min(pause * 2, kLongestPause)) {
    Remover pass;
    pass.remove_entry(root);
    if (pass.first_error.empty() && ::GetFileAttributesW(root.c_str()) != INVALID_FILE_ATTRIBUTES) {
      pass.first_error = shown_path(shown(root)) + ": still there after removal";
    }
    const auto left =
        std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
    if (!pass.held || left.count() <= 0) {
      if (pass.held) {
        pass.first_error += " (waited " + std::to_string(kHeldWait.count() / 1000) + " s for it)";
      }
      return pass.first_error;
    }
    ::Sleep(static_cast<DWORD>(std::min(pause, left).count()));
  }
}

}  // namespace suite
