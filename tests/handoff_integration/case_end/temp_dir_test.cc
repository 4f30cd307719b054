// Temporary folders: fresh, unique, the owner's only, and removed with all
// they hold, also when the case fails midway through a step.
#include "case_end/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "text/failure.h"

namespace suite {
namespace {

namespace fs = std::filesystem;

TEST(TempDirTest, FreshUniqueOwnerOnlyAndRemovedWithItsContents) {
  fs::path first_path;
  {
    const TempDir first = TempDir::create();
    const TempDir second = TempDir::create();
    first_path = first.path();
    EXPECT_NE(first.path(), second.path());
    for (const TempDir* dir : {&first, &second}) {
      EXPECT_TRUE(dir->path().is_absolute());
      EXPECT_TRUE(fs::is_directory(dir->path()));
      EXPECT_TRUE(fs::is_empty(dir->path()));
      // Windows' temporary folder comes with a trailing separator.
      fs::path temp = fs::absolute(fs::temp_directory_path());
      if (!temp.has_filename()) temp = temp.parent_path();
      EXPECT_EQ(dir->path().parent_path(), temp);
      EXPECT_TRUE(dir->path().filename().string().starts_with(kTempDirPrefix));
#ifndef _WIN32
      // Windows keeps access in ACLs, which these bits do not show.
      EXPECT_EQ(fs::status(dir->path()).permissions(), fs::perms::owner_all);
#endif
    }
    fs::create_directories(first.path() / "a" / "b");
    std::ofstream(first.path() / "a" / "b" / "file") << "x";
    ASSERT_TRUE(fs::exists(first.path() / "a" / "b" / "file"));
  }
  EXPECT_FALSE(fs::exists(first_path));
}

TEST(TempDirTest, MovedHandleKeepsTheDirectoryUntilItIsDropped) {
  TempDir original = TempDir::create();
  const fs::path path = original.path();
  {
    const TempDir moved = std::move(original);
    EXPECT_EQ(moved.path(), path);
    EXPECT_TRUE(fs::exists(path));
  }
  EXPECT_FALSE(fs::exists(path));
}

TEST(TempDirTest, RemovedWhenTheCaseFailsMidway) {
  fs::path path;
  try {
    const TempDir dir = TempDir::create();
    path = dir.path();
    std::ofstream(dir.path() / "file") << "x";
    fail_step("a step", "it failed");
  } catch (const CaseFailure& failure) {
    EXPECT_EQ(std::string(failure.what()), "a step: it failed");
  }
  ASSERT_FALSE(path.empty());
  EXPECT_FALSE(fs::exists(path));
}

}  // namespace
}  // namespace suite
