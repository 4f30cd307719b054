// The listing of a sandbox folder: what each kind of entry records, and
// that nothing outside the folder is followed or read.
#include "record/sandbox_listing.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "case_end/temp_dir.h"
#include "file_steps.h"
#include "record/file_digest.h"
#include "record/sha256.h"

#ifndef _WIN32
#include "case_end/remove_tree_test_support.h"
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

// A copy of the tool of any size, a script of a few hundred bytes as well
// as a binary, is named; its content would differ between two tools in
// every case that copies it.
TEST_F(SandboxListingTest, ACopyOfTheToolIsNamedNotHashed) {
  fs::create_directories(root_);
  for (const std::string& tool : {std::string(kRecordedContentLimit * 3, 't'),
                                  std::string("#!/bin/sh\nexec kelo \"$@\"\n")}) {
    std::string other = tool;
    other.back() = 'u';  // same size, other bytes
    write_file_or_fail(dir_.path() / "tool", tool);
    write_file_or_fail(root_ / "copy", tool);
    write_file_or_fail(root_ / "lookalike", other);
    const nlohmann::ordered_json folder = list(KnownFile{dir_.path() / "tool", "{tool}"});
    EXPECT_EQ(entry(folder, "copy")["same_as"], "{tool}") << tool.size();
    EXPECT_FALSE(entry(folder, "copy").contains("sha256"));
    EXPECT_FALSE(entry(folder, "copy").contains("content"));
    EXPECT_FALSE(entry(folder, "lookalike").contains("same_as"));
  }
}

// A file rewritten in place with its size and modification time put back
// is recorded as it is now: the digest of its new bytes, and a copy of the
// tool that no longer is one (or a file that has become one) said so. Each
// row is listed before and after the rewrite, so a digest kept from the
// first listing shows.
TEST_F(SandboxListingTest, ARewriteWithTheSameSizeAndTimeIsRecordedFresh) {
  struct Row {
    const char* what;
    std::string before;
    std::string after;
  };
  const std::string tool(kRecordedContentLimit * 2, 't');
  std::string lookalike = tool;
  lookalike.back() = 'u';
  const std::vector<Row> rows = {
      {"digest", std::string(kRecordedContentLimit * 2, 'a'),
       std::string(kRecordedContentLimit * 2, 'b')},
      {"copy of the tool to lookalike", tool, lookalike},
      {"lookalike to copy of the tool", lookalike, tool},
  };
  fs::create_directories(root_);
  write_file_or_fail(dir_.path() / "tool", tool);
  const KnownFile known{dir_.path() / "tool", "{tool}"};
  // What the listing should say of a file holding `bytes`.
  const auto expected = [&](const std::string& bytes) {
    return bytes == tool ? nlohmann::ordered_json{{"same_as", "{tool}"}}
                         : nlohmann::ordered_json{{"sha256", sha256_hex(bytes)}};
  };
  const auto recorded = [](const nlohmann::ordered_json& e) {
    nlohmann::ordered_json said = nlohmann::ordered_json::object();
    for (const char* key : {"same_as", "sha256", "content", "error"}) {
      if (e.contains(key)) {
        said[key] = e[key];
      }
    }
    return said;
  };
  for (const Row& row : rows) {
    const fs::path file = root_ / "file";
    write_file_or_fail(file, row.before);
    const auto modified = fs::last_write_time(file);
    EXPECT_EQ(recorded(entry(list(known), "file")), expected(row.before)) << row.what;
    write_file_or_fail(file, row.after);
    fs::last_write_time(file, modified);
    ASSERT_EQ(fs::last_write_time(file), modified) << row.what;
    EXPECT_EQ(recorded(entry(list(known), "file")), expected(row.after)) << row.what;
  }
}

// A file up to kHashedSizeLimit is hashed whole, holes and all; one byte
// more and it is recorded by size and identity without being read.
TEST_F(SandboxListingTest, FilesPastTheHashedLimitAreNotRead) {
  fs::create_directories(root_);
  const auto write_sized = [](const fs::path& path, std::uintmax_t size) {
    std::ofstream(path, std::ios::binary).close();
    fs::resize_file(path, size);
  };
  write_sized(root_ / "at_limit", kHashedSizeLimit);
  write_sized(root_ / "past_limit", kHashedSizeLimit + 1);
  const nlohmann::ordered_json folder = list();

  const nlohmann::ordered_json at = entry(folder, "at_limit");
  EXPECT_EQ(at["sha256"], sha256_hex(std::string(kHashedSizeLimit, '\0')));
  EXPECT_FALSE(at.contains("not_read"));

  const nlohmann::ordered_json past = entry(folder, "past_limit");
  EXPECT_EQ(past["size"], kHashedSizeLimit + 1);
  EXPECT_EQ(past["not_read"], "larger than 16 MiB: recorded by size and identity, not read");
  EXPECT_FALSE(past["identity"].get<std::string>().empty());
  EXPECT_FALSE(past.contains("sha256"));
}

#ifndef _WIN32
// A huge file adds well under a second to a listing, and its identity says
// which file it is: a hard link to it has the same, another file another.
TEST_F(SandboxListingTest, AHugeFileDoesNotStallTheListing) {
  fs::create_directories(root_);
  const fs::path huge = root_ / "huge";
  std::ofstream(huge, std::ios::binary).close();
  fs::resize_file(huge, std::uintmax_t{1} << 30);
  fs::create_hard_link(huge, root_ / "huge_link");
  std::ofstream(root_ / "other", std::ios::binary).close();
  fs::resize_file(root_ / "other", std::uintmax_t{1} << 30);

  const auto start = std::chrono::steady_clock::now();
  const nlohmann::ordered_json folder = list();
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took, std::chrono::milliseconds(500));

  const nlohmann::ordered_json h = entry(folder, "huge");
  EXPECT_EQ(h["size"], std::uintmax_t{1} << 30);
  EXPECT_EQ(h["not_read"], "larger than 16 MiB: recorded by size and identity, not read");
  EXPECT_FALSE(h["identity"].get<std::string>().empty());
  EXPECT_EQ(entry(folder, "huge_link")["identity"], h["identity"]);
  EXPECT_NE(entry(folder, "other")["identity"], h["identity"]);
}
#endif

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

// Root reads every folder, so where the test runs as root (as CI does) the
// folder is made and listed as "nobody".
TEST_F(SandboxListingTest, AnUnreadableFolderIsListedWithItsError) {
  bool skipped = false;
  const std::string listed = as_unprivileged(
      dir_.path(),
      [&] {
        fs::create_directories(root_ / "locked" / "inner");
        fs::permissions(root_ / "locked", fs::perms::none);
        const nlohmann::ordered_json folder = list();
        fs::permissions(root_ / "locked", fs::perms::owner_all);
        return entry(folder, "locked").dump() + "\n" + entry(folder, "locked/inner").dump();
      },
      skipped);
  if (skipped) GTEST_SKIP() << "running as root and there is no user 'nobody' to drop to";
  EXPECT_EQ(listed,
            R"json({"path":"locked","kind":"dir","error":"Permission denied ({home}/locked)"})json"
            "\nnull");
}
#endif

}  // namespace
}  // namespace suite
