#include "hostile_checks.h"

#include <fstream>
#include <iterator>
#include <system_error>

#ifndef _WIN32
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace verdict {
namespace {

namespace fs = std::filesystem;

void write(const fs::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

// Type, permissions, link target and content of every entry, links not
// followed.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
  std::map<std::string, std::string> entries;
  std::error_code error;
  const fs::file_status top = fs::symlink_status(dir, error);
  // The folder itself is entered as "." with its permissions. If it is gone, "missing" is the only
  // entry, so changes() reports "." as changed and each other entry as removed.
  entries["."] = error ? "missing" : std::to_string(static_cast<int>(top.permissions()));
  if (error) return entries;
  for (fs::recursive_directory_iterator it(dir, error), end; !error && it != end;
       it.increment(error)) {
    const fs::file_status status = it->symlink_status();
    std::string facts = std::to_string(static_cast<int>(status.type())) + " " +
                        std::to_string(static_cast<int>(status.permissions()));
    if (fs::is_regular_file(status)) {
      std::ifstream in(it->path(), std::ios::binary);
      facts += " " + std::string(std::istreambuf_iterator<char>(in), {});
    }
    entries[fs::relative(it->path(), dir).generic_string()] = facts;
  }
  // An error ends the walk early. This extra key is absent from a clean first snapshot, so a
  // folder that can no longer be read shows up as "added: !" besides the entries that were not
  // reached.
  if (error) entries["!"] = "cannot be read: " + error.message();
  return entries;
}

}  // namespace

OutsideFolder::OutsideFolder(fs::path path) : path_(std::move(path)) {
  fs::create_directories(path_ / "sub");
  write(path_ / "top.txt", "outside, top\n");
  write(path_ / "sub" / "keep.txt", "outside, kept\n");
  // Read-only parts: a removal that followed a link and repaired what it
  // found would change these.
  fs::permissions(path_ / "sub" / "keep.txt",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // `sub` loses its write permission only after keep.txt has been created in it; the other order
  // would stop an unprivileged user from creating the file.
  fs::permissions(path_ / "sub", fs::perms::owner_read | fs::perms::owner_exec |
                                     fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
  // Taken last, so that the read-only permissions set above belong to the baseline and do not
  // count as changes.
  before_ = snapshot(path_);
}

std::string OutsideFolder::changes() const {
  const auto after = snapshot(path_);
  std::string text;
  for (const auto& [name, facts] : before_) {
    const auto now = after.find(name);
    if (now == after.end()) {
      text += "removed: " + name + "\n";
    } else if (now->second != facts) {
      text += "changed: " + name + "\n";
    }
  }
  // The first loop sees only names known at creation, so new entries need this second pass over
  // the later snapshot.
  for (const auto& [name, facts] : after) {
    if (!before_.count(name)) text += "added: " + name + "\n";
  }
  return text;
}

std::vector<std::string> drop_to(const std::string& user, const std::vector<fs::path>& writable,
                                 std::string& why_not) {
#ifdef _WIN32
  (void)user;
  (void)writable;
  why_not = "dropping to another user is not done on Windows";
  return {};
#else
  // This empty result leaves `why_not` untouched, which is how a caller tells "no prefix needed"
  // from "cannot drop".
  if (::geteuid() != 0) return {};
  const passwd* entry = ::getpwnam(user.c_str());
  if (entry == nullptr) {
    why_not = "running as root and there is no user '" + user + "' to drop to";
    return {};
  }
  std::string setpriv;
  for (const char* candidate : {"/usr/bin/setpriv", "/bin/setpriv"}) {
    if (::access(candidate, X_OK) == 0) setpriv = candidate;
  }
  if (setpriv.empty()) {
    why_not = "running as root and setpriv (util-linux) is not installed";
    return {};
  }
  // Done while still root, since the target user could not take ownership itself. Only the named
  // folders change hands, not what is in them, and a failure leaves the earlier ones handed over.
  for (const fs::path& dir : writable) {
    if (::chown(dir.c_str(), entry->pw_uid, entry->pw_gid) != 0) {
      why_not = "cannot hand " + dir.string() + " to " + user;
      return {};
    }
  }
  // For uid and gid 1000 this gives "--reuid=1000 --regid=1000". Clearing the groups keeps root's
  // supplementary groups from being inherited, and "--" keeps the program's own options from being
  // read by setpriv.
  return {setpriv, "--reuid=" + std::to_string(entry->pw_uid),
          "--regid=" + std::to_string(entry->pw_gid), "--clear-groups", "--"};
#endif
}

}  // namespace verdict
