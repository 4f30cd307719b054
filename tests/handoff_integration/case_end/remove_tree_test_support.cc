/*
 * Writes test files, records a folder's state as a map a test can compare before and after a
 * removal, and runs a body without root's rights, forking when the process is root, so only the
 * body's text, not its changes to captured variables, reaches the caller.
 */
#include "case_end/remove_tree_test_support.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <exception>
#include <fstream>
#include <iterator>

namespace suite {

namespace fs = std::filesystem;

bool write_file(const fs::path& file, const std::string& text) {
  std::ofstream out(file);
  out << text;
  // Flushing before the check makes a failed write of buffered text count.
  return static_cast<bool>(out.flush());
}

std::map<std::string, std::string> snapshot(const fs::path& dir) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    struct stat st {};
    ::lstat(entry.path().c_str(), &st);
    std::string facts = std::to_string(st.st_mode);
    if (S_ISREG(st.st_mode)) {
      std::ifstream in(entry.path(), std::ios::binary);
      facts += ":" + std::string(std::istreambuf_iterator<char>(in), {});
    }
    entries[fs::relative(entry.path(), dir).string()] = facts;
  }
  return entries;
}

std::string as_unprivileged(const fs::path& base, const std::function<std::string()>& body,
                            bool& skipped) {
  skipped = false;
  if (::geteuid() != 0) return body();
  const passwd* nobody = ::getpwnam("nobody");
  if (nobody == nullptr) {
    skipped = true;
    return {};
  }
  // Copied out because a later getpwnam may overwrite the entry it returned.
  const uid_t uid = nobody->pw_uid;
  const gid_t gid = nobody->pw_gid;
  if (::chown(base.c_str(), uid, gid) != 0) return "cannot hand the base folder to nobody";
  return in_child([&]() -> std::string {
    // The user changes last: after setuid the process may no longer change its groups.
    if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0 ||
        ::geteuid() == 0) {
      return "cannot drop to nobody";
    }
    return body();
  });
}

}  // namespace suite
