// The listing of a sandbox folder: what each kind of entry records, and
// that nothing outside the folder is followed or read.
#include "record/sandbox_listing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "case_end/temp_dir.h"
#include "file_steps.h"
#include "record/sha256.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace suite {
namespace {

namespace fs = std::filesystem;

class SandboxListingTest : public testing::Test {
 protected:
  nlohmann::ordered_json list(const std::optional<KnownFile>& known = std::nullopt) const {
    PathPlaceholders placeholders;
    placeholders.add(root_, "{home}");
    return list_sandbox_folder(root_, "{home}", placeholders, known);
  }

  // The entry of `path` in the listing, or null.
  static nlohmann::ordered_json entry(const nlohmann::ordered_json& folder,
                                      const std::string& path) {
    for (const auto& e : folder["entries"]) {
      if (e["path"] == path) {
        return e;
      }
    }
    return nullptr;
  }

  TempDir dir_ = TempDir::create();
  fs::path root_ = dir_.path() / "home";
};

TEST_F(SandboxListingTest, ListsEveryEntryDepthFirstInNameOrder) {
  fs::create_directories(root_ / "b" / "inner");
  fs::create_directories(root_ / "a");
  write_file_or_fail(root_ / "b" / "inner" / "z.txt", "");
  write_file_or_fail(root_ / "c.txt", "");
  const nlohmann::ordered_json folder = list();
  std::vector<std::string> paths;
  for (const auto& e : folder["entries"]) {
    paths.push_back(e["path"]);
  }
  EXPECT_EQ(paths, (std::vector<std::string>{"a", "b", "b/inner", "b/inner/z.txt", "c.txt"}));
  EXPECT_EQ(folder["root"], "{home}");
  EXPECT_FALSE(folder.contains("missing"));
}

TEST_F(SandboxListingTest, SmallTextFilesKeepTheirContentWithPlaceholders) {
  fs::create_directories(root_);
  const std::string manifest =
      R"({"installPath":")" + (root_ / "install").generic_string() + R"("})";
  write_file_or_fail(root_ / "m.json", manifest);
  const nlohmann::ordered_json e = entry(list(), "m.json");
  EXPECT_EQ(e["kind"], "file");
  EXPECT_EQ(e["size"], manifest.size());
  EXPECT_EQ(e["content"], R"({"installPath":"{home}/install"})");
  EXPECT_FALSE(e.contains("sha256"));
}

TEST_F(SandboxListingTest, LargeOrBinaryFilesAreRecordedByDigest) {
  fs::create_directories(root_);
  const std::string large(kRecordedContentLimit + 1, 'x');
  const std::string at_limit(kRecordedContentLimit, 'y');
  const std::string binary("\xff\xfe\x00\x01", 4);
  write_file_or_fail(root_ / "large", large);
  write_file_or_fail(root_ / "at_limit", at_limit);
  write_file_or_fail(root_ / "binary", binary);
  const nlohmann::ordered_json folder = list();
  EXPECT_EQ(entry(folder, "large")["sha256"], sha256_hex(large));
  EXPECT_FALSE(entry(folder, "large").contains("content"));
  EXPECT_EQ(entry(folder, "at_limit")["content"], at_limit);
  EXPECT_EQ(entry(folder, "binary")["sha256"], sha256_hex(binary));
  EXPECT_FALSE(entry(folder, "binary").contains("content"));
}

TEST_F(SandboxListingTest, ACopyOfTheToolIsNamedNotHashed) {
  fs::create_directories(root_);
  const std::string tool(kRecordedContentLimit * 3, 't');
  std::string other = tool;
  other.back() = 'u';  // same size, other bytes
  write_file_or_fail(dir_.path() / "tool", tool);
  write_file_or_fail(root_ / "copy", tool);
  write_file_or_fail(root_ / "lookalike", other);
  const nlohmann::ordered_json folder = list(KnownFile{dir_.path() / "tool", "{tool}"});
  EXPECT_EQ(entry(folder, "copy")["same_as"], "{tool}");
  EXPECT_FALSE(entry(folder, "copy").contains("sha256"));
  EXPECT_EQ(entry(folder, "lookalike")["sha256"], sha256_hex(other));
}

TEST_F(SandboxListingTest, AMissingRootIsSaidSo) {
  const nlohmann::ordered_json folder = list();
  EXPECT_EQ(folder["missing"], true);
  EXPECT_TRUE(folder["entries"].empty());
}

TEST_F(SandboxListingTest, StopsAtTheEntryLimit) {
  // Two folders of three files each: the limit counts entries at every
  // depth, and an exact fit is no stop.
  for (const char* dir : {"a", "b"}) {
    fs::create_directories(root_ / dir);
    for (const char* file : {"1", "2", "3"}) {
      write_file_or_fail(root_ / dir / file, "");
    }
  }
  const PathPlaceholders none;
  const nlohmann::ordered_json cut = list_sandbox_folder(root_, "{home}", none, std::nullopt, 5);
  EXPECT_EQ(cut["entries"].size(), 5u);
  EXPECT_EQ(cut["entries"].back()["path"], "b");
  EXPECT_EQ(cut["listing_stopped_after"], 5);
  const nlohmann::ordered_json whole = list_sandbox_folder(root_, "{home}", none, std::nullopt, 8);
  EXPECT_EQ(whole["entries"].size(), 8u);
  EXPECT_FALSE(whole.contains("listing_stopped_after"));
}

#ifndef _WIN32
TEST_F(SandboxListingTest, LinksAreRecordedNotFollowed) {
  fs::create_directories(root_);
  const fs::path outside = dir_.path() / "outside";
  fs::create_directories(outside);
  write_file_or_fail(outside / "secret", "not part of the sandbox");
  fs::create_directory_symlink(outside, root_ / "to_outside");
  fs::create_symlink(root_ / "nowhere", root_ / "dangling");
  const nlohmann::ordered_json folder = list();
  EXPECT_EQ(entry(folder, "to_outside")["kind"], "symlink");
  EXPECT_EQ(entry(folder, "to_outside")["target"], outside.string());
  EXPECT_EQ(entry(folder, "dangling")["target"], "{home}/nowhere");
  EXPECT_TRUE(entry(folder, "to_outside/secret").is_null());
}

TEST_F(SandboxListingTest, AnUnreadableFolderIsListedWithItsError) {
  if (geteuid() == 0) {
    GTEST_SKIP() << "root reads every folder";
  }
  fs::create_directories(root_ / "locked" / "inner");
  fs::permissions(root_ / "locked", fs::perms::none);
  const nlohmann::ordered_json folder = list();
  fs::permissions(root_ / "locked", fs::perms::owner_all);
  const nlohmann::ordered_json locked = entry(folder, "locked");
  EXPECT_EQ(locked["kind"], "dir");
  EXPECT_TRUE(locked.contains("error"));
  EXPECT_TRUE(entry(folder, "locked/inner").is_null());
}
#endif

}  // namespace
}  // namespace suite
