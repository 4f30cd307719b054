// Removing a sandbox that a tool made hard to remove: directories without
// permissions, links to folders outside it, a sandbox already gone. Root
// ignores permission bits, so when the tests run as root the same table is
// run again as the unprivileged user "nobody" in a forked child.
#include "case_end/remove_tree.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <string>

#include "case_end/remove_tree_message.h"
#include "case_end/remove_tree_test_support.h"
#include "case_end/temp_dir.h"

namespace suite {
namespace {

namespace fs = std::filesystem;

// An outside folder that a hostile tree links to: read-only, so a removal
// that followed a link and "repaired" it would show in the modes.
void make_outside(const fs::path& outside) {
  fs::create_directories(outside / "sub");
  write_file(outside / "sub" / "keep.txt", "outside");
  write_file(outside / "top.txt", "outside too");
  ::chmod((outside / "sub" / "keep.txt").c_str(), 0444);
  ::chmod((outside / "sub").c_str(), 0555);
}

// Each layout is built in `tree` (which may not exist yet); `outside` exists.
const struct {
  const char* name;
  std::function<void(const fs::path& tree, const fs::path& outside)> build;
} kLayouts[] = {
    {"unwritable folders",
     [](const fs::path& tree, const fs::path&) {
       fs::create_directories(tree / "locked" / "closed");
       write_file(tree / "locked" / "file", "x");
       write_file(tree / "locked" / "closed" / "file", "x");
       ::chmod((tree / "locked" / "closed").c_str(), 0);
       ::chmod((tree / "locked").c_str(), 0500);
       ::chmod(tree.c_str(), 0500);
     }},
    {"links to a folder and a file outside, inside an unwritable folder",
     [](const fs::path& tree, const fs::path& outside) {
       fs::create_directories(tree / "locked");
       fs::create_directory_symlink(outside, tree / "to-outside");
       fs::create_directory_symlink(outside / "sub", tree / "locked" / "to-sub");
       fs::create_symlink(outside / "sub" / "keep.txt", tree / "locked" / "to-file");
       fs::create_hard_link(outside / "top.txt", tree / "locked" / "hard-link");
       ::chmod((tree / "locked").c_str(), 0500);
     }},
    {"the tree itself replaced by a link to the outside folder",
     [](const fs::path& tree, const fs::path& outside) {
       fs::create_directory_symlink(outside, tree);
     }},
    {"a dangling link",
     [](const fs::path& tree, const fs::path&) {
       fs::create_directories(tree);
       fs::create_symlink(tree / "nowhere", tree / "dangling");
     }},
    {"already removed", [](const fs::path&, const fs::path&) {}},
};

// Runs every layout under `base`; returns what went wrong, one line each.
std::string remove_every_layout(const fs::path& base) {
  std::string problems;
  const fs::path outside = base / "outside";
  make_outside(outside);
  const auto before = snapshot(outside);
  for (const auto& layout : kLayouts) {
    const fs::path tree = base / "tree";
    try {
      layout.build(tree, outside);
    } catch (const std::exception& e) {
      problems += std::string(layout.name) + ": cannot build: " + e.what() + "\n";
      continue;
    }
    const std::string error = remove_tree(tree);
    struct stat st {};
    if (!error.empty()) problems += std::string(layout.name) + ": reported " + error + "\n";
    if (::lstat(tree.c_str(), &st) == 0) problems += std::string(layout.name) + ": tree left\n";
    if (snapshot(outside) != before) {
      problems += std::string(layout.name) + ": the outside folder changed\n";
    }
  }
  return problems;
}

TEST(RemoveTreeTest, RepairsPermissionsNeverFollowsLinksCopesWithAGoneTree) {
  const TempDir base = TempDir::create();
  EXPECT_EQ(remove_every_layout(base.path()), "");
}

TEST(RemoveTreeTest, SameAsAnUnprivilegedUser) {
  const TempDir base = TempDir::create();
  bool skipped = false;
  const std::string problems = as_unprivileged(
      base.path(), [&] { return remove_every_layout(base.path()); }, skipped);
  if (skipped) GTEST_SKIP() << "running as root and there is no user 'nobody' to drop to";
  EXPECT_EQ(problems, "");
}

// What cannot be removed is named with its error, and the rest still goes.
TEST(RemoveTreeTest, NamesWhatItCannotRemove) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to plant a folder the test user cannot change";
  const TempDir base = TempDir::create();
  const fs::path tree = base.path() / "tree";
  const fs::path foreign = tree / "a-foreign" / "inner";
  fs::create_directories(foreign);
  write_file(foreign / "file", "x");
  write_file(tree / "z-mine", "x");
  const passwd* nobody = ::getpwnam("nobody");
  if (nobody == nullptr) GTEST_SKIP() << "there is no user 'nobody' to drop to";
  // Everything but the foreign folder belongs to the unprivileged user.
  for (const fs::path& mine : {tree, tree / "z-mine"}) {
    ASSERT_EQ(::chown(mine.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  }
  bool skipped = false;
  const std::string text = as_unprivileged(
      base.path(), [&] { return remove_tree(tree); }, skipped);
  if (skipped) GTEST_SKIP() << "there is no user 'nobody' to drop to";
  EXPECT_EQ(text, (foreign / "file").string() + ": Permission denied");
  EXPECT_TRUE(fs::exists(foreign / "file"));
  EXPECT_FALSE(fs::exists(tree / "z-mine"));
}

// A deep path in a removal error keeps both ends, never a broken character.
TEST(RemoveTreeTest, ShowsBothEndsOfAVeryLongPath) {
  auto times = [](int n, const std::string& part) {
    std::string text;
    for (int i = 0; i < n; ++i) text += part;
    return text;
  };
  const std::string head = "/" + times(99, "h");
  const std::string tail = times(100, "t");
  const std::string e_acute = "\u00e9";  // two bytes in UTF-8
  const struct {
    const char* name;
    std::string path;
    std::string shown;
  } kCases[] = {
      {"short, whole", "/tmp/kelo-suite-1/home", "/tmp/kelo-suite-1/home"},
      {"no shorter when cut, whole", head + "mid" + tail, head + "mid" + tail},
      {"one byte more, cut", head + "midd" + tail, head + "\u2026" + tail},
      {"150 KB, cut", head + times(150'000, "m") + tail, head + "\u2026" + tail},
      {"cuts inside characters move to their edges", "/" + times(150, e_acute),
       "/" + times(49, e_acute) + "\u2026" + times(50, e_acute)},
  };
  for (const auto& c : kCases) EXPECT_EQ(shown_path(c.path), c.shown) << c.name;
}

}  // namespace
}  // namespace suite
