/*
 * Checks that moving a perch loses no file and replaces none, first for the single-file move and
 * then for whole trees. The fixture supplies an old flat place and a current nested one inside a
 * scratch directory. Tests plant files in both, call relocate_perch once per setup, and compare
 * the nested tree, the counts and the absence of the flat place. The larger comparisons use
 * describe_tree, which turns a tree into one string, so an unexpected extra entry fails as surely
 * as a missing one.
 */
#include "kelo/relocation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>

#include "kelo/platform.h"
#include "kelo/test_util.h"

namespace kelo {
namespace {

namespace fs = std::filesystem;
using testing::exists_no_follow;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

// Relocation does not parse the record; the test only checks that its bytes arrive unchanged.
constexpr const char* kLegacyRecord =
    R"({"kelo_id":"phase25relo-psyche","started":"2026-05-21T00:00:00Z","mode":"poll",)"
    R"("pid":4294967295,"session_id":"phase25-relo","state":"psyche"})";

// The three calls cover the three outcomes, and their order matters: the refused move must leave
// "from" intact for the second call to move.
TEST(MoveFileNoReplace, NeverReplacesAnExistingFile) {
  TempDir temp;
  write_file(temp.path() / "from", "source");
  write_file(temp.path() / "to", "destination");
  std::error_code error;
  EXPECT_EQ(move_file_no_replace(temp.path() / "from", temp.path() / "to", error),
            MoveOutcome::kDestinationExists);
  EXPECT_EQ(read_file(temp.path() / "from"), "source");
  EXPECT_EQ(read_file(temp.path() / "to"), "destination");

  EXPECT_EQ(move_file_no_replace(temp.path() / "from", temp.path() / "new", error),
            MoveOutcome::kMoved);
  EXPECT_FALSE(error) << error.message();
  EXPECT_EQ(read_file(temp.path() / "new"), "source");
  EXPECT_FALSE(exists_no_follow(temp.path() / "from"));

  // A missing source must be reported as a failure, not as a taken name: move_one retries with
  // fresh names as long as the destination exists, and throws only on kFailed.
  EXPECT_EQ(move_file_no_replace(temp.path() / "absent", temp.path() / "other", error),
            MoveOutcome::kFailed);
  EXPECT_TRUE(error);
}

// Each test gets its own fixture object and so its own scratch directory. The path helpers create
// nothing. The nested place is not below the flat one, so removing the flat tree cannot take the
// moved files with it.
class RelocatePerch : public ::testing::Test {
 protected:
  fs::path flat() const { return temp_.path() / "keloery" / "phase25relo-psyche"; }
  fs::path nested() const {
    return temp_.path() / "keloery" / "phase25relo" / "nested" / "phase25relo-psyche";
  }
  const fs::path& root() const { return temp_.path(); }

 private:
  TempDir temp_;
};

// Nothing exists at the nested place, so merge has to create it along with its parents. The count
// is 3 because only files are counted, not the inbox directory that holds one of them.
TEST_F(RelocatePerch, MovesEverythingIntoAFreshPlace) {
  write_file(flat() / "info.json", kLegacyRecord);
  write_file(flat() / "ready", "");
  write_file(flat() / "inbox" / "foo.msg", "hello from foo");
  const RelocationResult result = relocate_perch(flat(), nested());
  EXPECT_EQ(result.moved, 3u);
  EXPECT_EQ(result.renamed, 0u);
  EXPECT_EQ(read_file(nested() / "info.json"), kLegacyRecord);
  EXPECT_TRUE(exists_no_follow(nested() / "ready"));
  EXPECT_EQ(read_file(nested() / "inbox" / "foo.msg"), "hello from foo");
  EXPECT_FALSE(exists_no_follow(flat()));
}

// A tree as text, one line per entry in name order: "path=content" for a
// file, "path/" for a directory (only listed when empty, since its files
// already name it), "path->target" for a link. Lines are joined with "; ",
// so a failed comparison shows the whole tree.
std::string describe_tree(const fs::path& root) {
  // Directory iteration has no fixed order, so the map sorts the entries by name. The order is by
  // character: "inbox.relocated-1" comes before "inbox/a.msg", because a dot sorts before a slash.
  std::map<std::string, std::string> lines;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::end(it); ++it) {
    const std::string name = it->path().lexically_relative(root).generic_string();
    // Links are tested first because is_directory follows them and would describe a link to a
    // directory as the directory itself. The iterator does not descend into such links by default.
    if (it->is_symlink()) {
      lines[name] = name + "->" + fs::read_symlink(it->path()).generic_string();
    } else if (it->is_directory()) {
      if (fs::is_empty(it->path())) lines[name] = name + "/";
    } else {
      lines[name] = name + "=" + read_file(it->path()).value_or("<missing>");
    }
  }
  std::string text;
  for (const auto& [name, line] : lines) text += (text.empty() ? "" : "; ") + line;
  return text;
}

// Plants "path=content" as a file, "path/" as an empty directory.
void plant(const fs::path& root, std::initializer_list<const char*> entries) {
  // The first equals sign splits name from content, so "ready=" plants an empty file, while
  // "inbox/" has none and becomes a directory.
  for (const std::string entry : entries) {
    if (const auto eq = entry.find('='); eq != std::string::npos) {
      write_file(root / entry.substr(0, eq), entry.substr(eq + 1));
    } else {
      fs::create_directories(root / entry);
    }
  }
}

TEST_F(RelocatePerch, KeepsEveryClashingEntryUnderAFreshName) {
  static const struct {
    const char* name;
    std::initializer_list<const char*> flat;
    std::initializer_list<const char*> nested;
    const char* result;  // describe_tree of the nested place afterwards
    // In the first case a.msg moves to a.relocated-1.msg, b.msg keeps its name, and c.msg finds
    // c.relocated-1.msg taken and ends as c.relocated-2.msg: 3 moved, 2 renamed, since failed
    // attempts do not count.
    std::size_t moved;
    // A directory set aside counts once, however many files it holds; an empty one gives 0 moved
    // and 1 renamed.
    std::size_t renamed;
  } cases[] = {
      {"inbox messages whose names are taken, one of them renamed once before",
       {"inbox/a.msg=flat a", "inbox/b.msg=flat b", "inbox/c.msg=flat c"},
       {"inbox/a.msg=nested a", "inbox/c.msg=nested c", "inbox/c.relocated-1.msg=earlier"},
       "inbox/a.msg=nested a; inbox/a.relocated-1.msg=flat a; inbox/b.msg=flat b; "
       "inbox/c.msg=nested c; inbox/c.relocated-1.msg=earlier; inbox/c.relocated-2.msg=flat c",
       3,
       2},
      {"a record and a marker outside the inbox",
       {"info.json=flat record", "ready=flat"},
       {"info.json=nested record", "ready="},
       "info.json=nested record; info.relocated-1.json=flat record; ready=; "
       "ready.relocated-1=flat",
       2,
       2},
      {"a file in the way of a directory: the directory goes beside it whole",
       {"inbox/a.msg=flat a", "inbox/old/b.msg=flat b"},
       {"inbox=a file named inbox"},
       "inbox=a file named inbox; inbox.relocated-1/a.msg=flat a; "
       "inbox.relocated-1/old/b.msg=flat b",
       2,
       1},
      {"an empty directory in the way of a file",
       {"inbox/"},
       {"inbox=a file named inbox"},
       "inbox=a file named inbox; inbox.relocated-1/",
       0,
       1},
      {"the first fresh name of a directory is taken too",
       {"inbox/a.msg=flat a"},
       {"inbox=a file named inbox", "inbox.relocated-1=another file"},
       "inbox=a file named inbox; inbox.relocated-1=another file; "
       "inbox.relocated-2/a.msg=flat a",
       1,
       1},
      {"a directory in the way of a file",
       {"inbox=a file named inbox"},
       {"inbox/a.msg=nested a"},
       "inbox.relocated-1=a file named inbox; inbox/a.msg=nested a",
       1,
       1},
      {"a clash deep inside directories present in both",
       {"extra/deep/x.txt=flat x", "extra/y.txt=flat y"},
       {"extra/deep=a file named deep", "extra/y.txt=nested y"},
       "extra/deep=a file named deep; extra/deep.relocated-1/x.txt=flat x; "
       "extra/y.relocated-1.txt=flat y; extra/y.txt=nested y",
       2,
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one scratch directory, so what the case before left in the nested place
    // would cause clashes of its own.
    fs::remove_all(root() / "keloery");
    plant(flat(), c.flat);
    plant(nested(), c.nested);

    const RelocationResult result = relocate_perch(flat(), nested());

    EXPECT_EQ(describe_tree(nested()), c.result);
    EXPECT_EQ(result.moved, c.moved);
    EXPECT_EQ(result.renamed, c.renamed);
    EXPECT_FALSE(exists_no_follow(flat()));
  }
}

TEST_F(RelocatePerch, NeverMergesThroughALinkInTheNestedPlace) {
#ifdef _WIN32
  // The skip returns from the test at run time; the rest is still compiled on Windows.
  GTEST_SKIP() << "creating links needs a privilege on Windows";
#endif
  const fs::path outside = root() / "outside";
  fs::create_directories(outside);
  write_file(flat() / "inbox" / "a.msg", "flat a");
  fs::create_directories(nested());
  // The link stands where the flat inbox would go. It must be seen as a link, not as the directory
  // behind it, or merge would carry a.msg into "outside".
  fs::create_directory_symlink(outside, nested() / "inbox");

  const RelocationResult result = relocate_perch(flat(), nested());

  EXPECT_TRUE(fs::is_empty(outside));
  // The link itself must survive with its target unchanged, and the inbox must land beside it as a
  // whole.
  EXPECT_EQ(describe_tree(nested()),
            "inbox->" + outside.generic_string() + "; inbox.relocated-1/a.msg=flat a");
  EXPECT_EQ(result.renamed, 1u);
  EXPECT_FALSE(exists_no_follow(flat()));
}

}  // namespace
}  // namespace kelo
