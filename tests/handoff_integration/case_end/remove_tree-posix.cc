// Removal through directory descriptors: each entry is looked at, opened and
// unlinked relative to the directory that holds it, with O_NOFOLLOW and
// AT_SYMLINK_NOFOLLOW, so a link planted anywhere in the tree (or swapped in
// for a directory) is only ever removed, never followed.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

#include "case_end/remove_tree.h"
#include "text.h"

namespace suite {
namespace {

// What a directory needs for its entries to be listed and unlinked.
constexpr mode_t kOwnerAll = S_IRWXU;

class Remover {
 public:
  // The first failure, as remove_tree reports it.
  std::string first_error;

  // Removes `name` inside the directory `parent_fd` (AT_FDCWD with a full
  // path for the root); `shown` is its path for messages.
  void remove_entry(int parent_fd, const char* name, const std::filesystem::path& shown) {
    struct stat st {};
    if (::fstatat(parent_fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) note(shown, errno);  // already gone is what we want
      return;
    }
    if (S_ISDIR(st.st_mode)) {
      empty_directory(parent_fd, name, st.st_mode, shown);
      if (::unlinkat(parent_fd, name, AT_REMOVEDIR) != 0 && errno != ENOENT) note(shown, errno);
      return;
    }
    // A file, a link or anything else: only the entry goes, what a link
    // points to is never looked at.
    if (::unlinkat(parent_fd, name, 0) != 0 && errno != ENOENT) note(shown, errno);
  }

 private:
  void note(const std::filesystem::path& path, int error) {
    if (!first_error.empty()) return;
    first_error =
        path_text(path) + ": " + std::error_code(error, std::generic_category()).message();
  }

  void empty_directory(int parent_fd, const char* name, mode_t mode,
                       const std::filesystem::path& shown) {
    // Give back what the owner needs before opening it. NOFOLLOW changes
    // the entry itself; if it is no longer a directory the open below fails.
    if ((mode & kOwnerAll) != kOwnerAll &&
        ::fchmodat(parent_fd, name, (mode & 07777) | kOwnerAll, AT_SYMLINK_NOFOLLOW) != 0) {
      note(shown, errno);
    }
    const int fd = ::openat(parent_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      if (errno != ENOENT) note(shown, errno);
      return;
    }
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
      note(shown, errno);
      ::close(fd);
      return;
    }
    // Names first, removal after: the listing is not changed while it is read.
    std::vector<std::string> names;
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
      const std::string child = entry->d_name;
      if (child != "." && child != "..") names.push_back(child);
    }
    if (errno != 0) note(shown, errno);
    for (const std::string& child : names) remove_entry(::dirfd(dir), child.c_str(), shown / child);
    ::closedir(dir);
  }
};

}  // namespace

std::string remove_tree(const std::filesystem::path& root) {
  Remover remover;
  remover.remove_entry(AT_FDCWD, root.c_str(), root);
  struct stat st {};
  if (remover.first_error.empty() &&
      ::fstatat(AT_FDCWD, root.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    remover.first_error = path_text(root) + ": still there after removal";
  }
  return remover.first_error;
}

}  // namespace suite
