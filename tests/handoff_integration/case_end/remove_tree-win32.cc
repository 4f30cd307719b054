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

#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "case_end/remove_tree.h"
#include "case_end/remove_tree_message.h"
#include "process/unique_handle-win32.h"
#include "process/windows_api.h"
#include "text.h"

namespace suite {
namespace {

// Room for one batch of directory entries.
constexpr DWORD kListBytes = 64 * 1024;

bool is_gone(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

class Remover {
 public:
  std::string first_error;

  void remove_entry(const std::filesystem::path& path) {
    UniqueHandle handle(::CreateFileW(
        path.c_str(), DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | FILE_LIST_DIRECTORY,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle.valid()) {
      if (const DWORD error = ::GetLastError(); !is_gone(error)) note(path, error);
      return;
    }
    FILE_BASIC_INFO basic{};
    if (!::GetFileInformationByHandleEx(handle.get(), FileBasicInfo, &basic, sizeof basic)) {
      note(path, ::GetLastError());
      return;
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
    if (is_dir && !is_link) empty_directory(handle.get(), path);
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    if (!::SetFileInformationByHandle(handle.get(), FileDispositionInfo, &disposition,
                                      sizeof disposition)) {
      note(path, ::GetLastError());
    }
  }

 private:
  void note(const std::filesystem::path& path, DWORD error) {
    if (!first_error.empty()) return;
    first_error = shown_path(path_text(path)) + ": " +
                  std::error_code(static_cast<int>(error), std::system_category()).message();
  }

  // Lists the directory through its own handle: a second open by path (as
  // FindFirstFile makes) would have to share the DELETE access this handle
  // holds, and is refused where it does not.
  void empty_directory(HANDLE handle, const std::filesystem::path& dir) {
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
    if (const DWORD error = ::GetLastError(); error != ERROR_NO_MORE_FILES) note(dir, error);
    // Names first, removal after: the listing is not changed while it is read.
    for (const std::wstring& name : names) remove_entry(dir / name);
  }
};

}  // namespace

std::string remove_tree(const std::filesystem::path& root) {
  Remover remover;
  remover.remove_entry(root);
  if (remover.first_error.empty() &&
      ::GetFileAttributesW(root.c_str()) != INVALID_FILE_ATTRIBUTES) {
    remover.first_error = shown_path(path_text(root)) + ": still there after removal";
  }
  return remover.first_error;
}

}  // namespace suite
