// What a hostile tool's run must leave as it found it, beyond which cases
// failed: a folder outside every sandbox that the tool links to, and the
// suite's output within a bound (the empty temporary folder is the
// canary's check, tests/canary). Also how a run
// drops to an unprivileged user, since permission bits do not stop root.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace verdict {

// A folder with read-only parts and fixed content, for a tool to plant
// links to. Its path reaches the tool through KELO_HOSTILE_OUTSIDE.
class OutsideFolder {
 public:
  static constexpr const char* kVariable = "KELO_HOSTILE_OUTSIDE";

  // Creates the folder at `path`, which must not exist yet.
  explicit OutsideFolder(std::filesystem::path path);
  const std::filesystem::path& path() const { return path_; }
  // What changed since creation, one line each; empty when nothing did.
  std::string changes() const;

 private:
  std::filesystem::path path_;
  std::map<std::string, std::string> before_;
};

// How to run a program as `user` when this process is root: the argument
// vector to put in front of the program's own. Empty when no change is
// needed (not root). Sets `why_not` and returns empty when root cannot
// drop to that user here. Hands `writable` over to the user.
std::vector<std::string> drop_to(const std::string& user,
                                 const std::vector<std::filesystem::path>& writable,
                                 std::string& why_not);

}  // namespace verdict
