// Removal through directory descriptors: each entry is looked at, opened and
// unlinked relative to the directory that holds it, with O_NOFOLLOW and
// AT_SYMLINK_NOFOLLOW, so a link planted anywhere in the tree (or swapped in
// for a directory) is only ever removed, never followed.
//
// Removal stays on the sandbox's file system. A tool running as root can
// mount something into its sandbox, for instance bind-mount a folder from
// outside; emptying that mount point would delete the outside folder's
// files. So a directory on another device or another mount than the
// sandbox's is reported and left alone: never entered, never emptied, never
// unmounted.
//
// Its cost does not grow with the shape of the tree beyond what the tree
// itself holds. Only one directory is open at a time: removal walks down with
// openat and back up through "..", checking that ".." is the directory it
// came from by (st_dev, st_ino), so a tree thousands deep goes within a small
// descriptor limit. Per level it keeps that directory's listing and its
// place in it; a path is put together only for an error message.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "case_end/remove_tree.h"
#include "case_end/remove_tree_message.h"
#include "text/text.h"

namespace suite {
namespace {

// What a directory needs for its entries to be listed and unlinked.
constexpr mode_t kOwnerAll = S_IRWXU;

constexpr std::string_view kMountPoint = "a mount point; not entered";
// A case's processes are ended before its sandboxes are removed, so these
// only happen when something else changes the tree meanwhile.
constexpr std::string_view kChanged = "changed while being removed; not entered";
constexpr std::string_view kMoved = "moved during removal; removal stopped there";

// Where an entry is and what it is, links not followed.
struct Identity {
  dev_t dev = 0;
  ino_t ino = 0;
  // The id of the mount it is reached through, 0 where the system does not
  // say. A bind mount of a folder of the same file system keeps st_dev, so
  // only this tells it apart.
  std::uint64_t mount = 0;
  mode_t mode = 0;
};

bool same_entry(const Identity& a, const Identity& b) {
  return a.dev == b.dev && a.ino == b.ino && (a.mount == 0 || b.mount == 0 || a.mount == b.mount);
}

// Looks at `name` in `dir_fd` without following a link; an empty name looks
// at `dir_fd` itself. Returns 0 or the errno.
int look(int dir_fd, const char* name, Identity& out) {
#if defined(__linux__) && defined(STATX_MNT_ID)
  const int self = *name == '\0' ? AT_EMPTY_PATH : 0;
  struct statx sx {};
  // AT_NO_AUTOMOUNT: looking must not mount anything either.
  if (::statx(dir_fd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | self,
              STATX_TYPE | STATX_MODE | STATX_INO | STATX_MNT_ID, &sx) != 0) {
    return errno;
  }
  out.dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
  out.ino = sx.stx_ino;
  out.mount = (sx.stx_mask & STATX_MNT_ID) != 0 ? sx.stx_mnt_id : 0;
  out.mode = sx.stx_mode;
#else
  struct stat st {};
  if ((*name == '\0' ? ::fstat(dir_fd, &st) : ::fstatat(dir_fd, name, &st, AT_SYMLINK_NOFOLLOW)) !=
      0) {
    return errno;
  }
  out.dev = st.st_dev;
  out.ino = st.st_ino;
  out.mode = st.st_mode;
#endif
  return 0;
}

// How list() marks an entry: one the listing says is no directory can be
// unlinked straight away, without looking at it first. That saves a system
// call per file, a third of the time removal takes in a folder of files.
constexpr char kNoDirectory = 'f';
constexpr char kMaybeDirectory = 'd';

// Appends the entries of the directory `fd` to `names`, each as its mark
// and its name ended by '\0'. Returns 0 or the errno; what was listed before
// an error stays.
int list(int fd, std::string& names) {
  // readdir reads through a copy: `fd` stays open for the *at calls.
  const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return errno;
  DIR* dir = ::fdopendir(copy);
  if (dir == nullptr) {
    const int error = errno;
    ::close(copy);
    return error;
  }
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
#ifdef DT_UNKNOWN
    const bool no_directory = entry->d_type != DT_DIR && entry->d_type != DT_UNKNOWN;
#else
    const bool no_directory = false;
#endif
    names.push_back(no_directory ? kNoDirectory : kMaybeDirectory);
    names.append(name.data(), name.size() + 1);
    errno = 0;
  }
  const int error = errno;
  ::closedir(dir);
  return error;
}

class Remover {
 public:
  explicit Remover(const std::filesystem::path& root) : root_(root) {}
  Remover(const Remover&) = delete;
  Remover& operator=(const Remover&) = delete;
  ~Remover() {
    if (fd_ >= 0) ::close(fd_);
  }

  // The first failure, as remove_tree reports it.
  std::string first_error;

  void run() {
    Identity root{};
    if (const int error = look(AT_FDCWD, root_.c_str(), root); error != 0) {
      if (error != ENOENT) note(error);  // already gone is what we want
      return;
    }
    if (!S_ISDIR(root.mode)) {
      // A file, a link or anything else: only the entry goes.
      if (::unlinkat(AT_FDCWD, root_.c_str(), 0) != 0 && errno != ENOENT) note(errno);
      return;
    }
    // The sandbox's file system is the one its folder was made on, so that a
    // mount over the root itself is caught too. Looked at as "<root>/..":
    // ".." leads out of such a mount, and the root's parent path could be a
    // link to somewhere else.
    if (look(AT_FDCWD, (root_ / "..").c_str(), home_) != 0) home_ = root;
    if (elsewhere(root)) {
      note(kMountPoint);
      return;
    }
    if (!enter(AT_FDCWD, root_.c_str(), root)) {
      remove_directory(AT_FDCWD, root_.c_str());
      return;
    }
    while (!levels_.empty()) {
      Level& deepest = levels_.back();
      if (deepest.next < deepest.names.size()) {
        const char mark = deepest.names[deepest.next];
        deepest.current = deepest.next + 1;
        const char* name = deepest.names.data() + deepest.current;
        deepest.next = deepest.current + std::strlen(name) + 1;
        remove_entry(name, mark == kMaybeDirectory);
        continue;
      }
      // Emptied as far as it goes: back to its parent, which removes it.
      levels_.pop_back();
      if (levels_.empty()) {
        ::close(fd_);
        fd_ = -1;
        remove_directory(AT_FDCWD, root_.c_str());
      } else if (climb()) {
        const Level& parent = levels_.back();
        remove_directory(fd_, parent.names.data() + parent.current);
      } else {
        levels_.clear();  // lost our way back: the rest stays where it is
      }
    }
  }

 private:
  // One directory on the way from the root down to the one open now.
  struct Level {
    Identity id;
    std::string names;        // its entries as list() put them
    std::size_t next = 0;     // where the next entry to handle starts
    std::size_t current = 0;  // where the name of the entry being handled starts
  };

  // Removes `name` in the deepest level's directory. A directory is entered
  // (it becomes the deepest level) and removed once it has been emptied.
  void remove_entry(const char* name, bool maybe_directory) {
    if (!maybe_directory) {
      // Should it have become a directory since it was listed, unlink
      // refuses (EISDIR, or EPERM elsewhere) and it is looked at below.
      if (::unlinkat(fd_, name, 0) == 0 || errno == ENOENT) return;
      if (errno != EISDIR && errno != EPERM) {
        note(errno);
        return;
      }
    }
    Identity entry{};
    if (const int error = look(fd_, name, entry); error != 0) {
      if (error != ENOENT) note(error);
      return;
    }
    if (!S_ISDIR(entry.mode)) {
      // What a link points to is never looked at: only the entry goes.
      if (::unlinkat(fd_, name, 0) != 0 && errno != ENOENT) note(errno);
      return;
    }
    if (elsewhere(entry)) {
      note(kMountPoint);
      return;
    }
    if (!enter(fd_, name, entry)) remove_directory(fd_, name);
  }

  // Opens the directory `name` in `parent_fd`, which `expected` describes,
  // and lists it as the new deepest level, in place of the directory open
  // until now. Returns false (noting why) when it cannot be entered.
  bool enter(int parent_fd, const char* name, const Identity& expected) {
    // Give back what the owner needs before opening it. NOFOLLOW changes
    // the entry itself; if it is no longer a directory the open below fails.
    if ((expected.mode & kOwnerAll) != kOwnerAll &&
        ::fchmodat(parent_fd, name, (expected.mode & 07777) | kOwnerAll, AT_SYMLINK_NOFOLLOW) !=
            0) {
      note(errno);
    }
    const int fd = ::openat(parent_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      if (errno != ENOENT) note(errno);
      return false;
    }
    // What was opened must be what was looked at: a directory swapped in
    // between, a mount point among them, is not entered.
    Identity opened{};
    if (const int error = look(fd, "", opened); error != 0 || !same_entry(opened, expected)) {
      ::close(fd);
      if (error != 0) {
        note(error);
      } else {
        note(elsewhere(opened) ? kMountPoint : kChanged);
      }
      return false;
    }
    Level level{opened, {}, 0, 0};
    if (const int error = list(fd, level.names); error != 0) note(error);
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
    // Last: `name` may point into the listing of a level that moves here.
    levels_.push_back(std::move(level));
    return true;
  }

  // Replaces the open directory with its parent, the deepest level now.
  // False (noted) when ".." is not the directory the walk came down from.
  bool climb() {
    const int up = ::openat(fd_, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int open_error = errno;
    ::close(fd_);
    fd_ = up;
    if (up < 0) {
      note(open_error);
      return false;
    }
    Identity parent{};
    if (const int error = look(up, "", parent); error != 0) {
      note(error);
      return false;
    }
    if (!same_entry(parent, levels_.back().id)) {
      note(kMoved);
      return false;
    }
    return true;
  }

  void remove_directory(int parent_fd, const char* name) {
    if (::unlinkat(parent_fd, name, AT_REMOVEDIR) != 0 && errno != ENOENT) note(errno);
  }

  // On another device or mount than the sandbox.
  bool elsewhere(const Identity& entry) const {
    return entry.dev != home_.dev ||
           (entry.mount != 0 && home_.mount != 0 && entry.mount != home_.mount);
  }

  // Notes `what` for the entry being handled: the root, then the entry each
  // level is at.
  void note(std::string_view what) {
    if (!first_error.empty()) return;
    std::filesystem::path path = root_;
    for (const Level& level : levels_) path /= level.names.data() + level.current;
    first_error = shown_path(path_text(path)) + ": " + std::string(what);
  }
  void note(int error) { note(std::error_code(error, std::generic_category()).message()); }

  const std::filesystem::path& root_;
  Identity home_;              // the sandbox's file system, which removal never leaves
  std::vector<Level> levels_;  // the root, then each directory entered below it
  int fd_ = -1;                // the deepest level's directory, the only one open
};

}  // namespace

std::string remove_tree(const std::filesystem::path& root) {
  Remover remover(root);
  remover.run();
  struct stat st {};
  if (remover.first_error.empty() &&
      ::fstatat(AT_FDCWD, root.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    remover.first_error = shown_path(path_text(root)) + ": still there after removal";
  }
  return remover.first_error;
}

}  // namespace suite
