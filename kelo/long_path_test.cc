// Perches deep enough that their paths pass 300 characters, past the classic
// Windows limit of 260, where MinGW's directory_iterator lists the current
// directory instead. Each test runs from a directory holding decoys that
// must stay where they are.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kelo/perch.h"
#include "kelo/platform.h"
#include "kelo/relocation.h"
#include "kelo/test_util.h"

namespace kelo {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;

// Keeps the process in the decoy directory for the length of a test, while the test works under
// data(). Checking the decoys in TearDown catches code that strayed into the current directory,
// whichever test ran.
class LongPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each round appends a folder named after the current length, so the names differ: at 100
    // characters it adds "deep-folder-100" and a separator, giving 116. Nothing is created on disk
    // yet.
    while (data_.native().size() <= 300) {
      data_ /= "deep-folder-" + std::to_string(data_.native().size());
    }
    write_file(decoys() / "decoy.msg", "decoy");
    make_directories(decoys() / "decoy-dir" / "nested");
    earlier_ = fs::current_path();
    fs::current_path(decoys());
  }
  void TearDown() override {
    // Must come before temp_ is destroyed, since Windows does not delete a directory that is the
    // current one.
    fs::current_path(earlier_);
    EXPECT_EQ(read_file(decoys() / "decoy.msg"), "decoy");
    EXPECT_TRUE(is_real_directory(decoys() / "decoy-dir" / "nested"));
    std::error_code error;
    // The two entries are decoy.msg and decoy-dir; "nested" lies a level deeper and is not listed.
    EXPECT_EQ(list_directory(decoys(), error).size(), 2u) << "the current directory changed";
  }

  fs::path decoys() const { return temp_.path() / "cwd"; }
  const fs::path& data() const { return data_; }

 private:
  testing::TempDir temp_;
  // Built from temp_, so it has to be declared after it.
  fs::path data_ = temp_.path() / "data";
  fs::path earlier_;
};

TEST_F(LongPaths, PerchesAreListedCountedAndCleared) {
  ensure_perch_layout(perch_dir(data(), "beta"));
  ensure_perch_layout(perch_dir(data(), "alpha"));
  ensure_perch_layout(nested_psyche_dir(data(), "alpha"));
  write_file(perch_dir(data(), "alpha") / "inbox" / "one.msg", "1");
  write_file(perch_dir(data(), "alpha") / "inbox" / "two.msg", "2");
  // A directory in the inbox must not raise the count of two messages expected below.
  make_directories(perch_dir(data(), "alpha") / "inbox" / "not-a-message");

  const fs::path root = perch_root(data());
  // beta was created first, so this order comes from sorting, with the nested perch right after
  // its parent.
  EXPECT_EQ(list_perches(data()),
            (std::vector<fs::path>{root / "alpha", root / "alpha" / "nested" / "alpha-psyche",
                                   root / "beta"}));
  EXPECT_EQ(pending_messages(perch_dir(data(), "alpha")), 2u);
  EXPECT_EQ(pending_messages(perch_dir(data(), "beta")), 0u);

  write_record(perch_dir(data(), "beta"), to_record({"beta", "t", "listen", 0, "s", "stopped"}));
  ASSERT_TRUE(read_record(perch_dir(data(), "beta")).has_value());
  EXPECT_EQ(read_record(perch_dir(data(), "beta"))->at("state"), "stopped");

  std::error_code error;
  remove_tree(root, error);
  EXPECT_FALSE(error) << error.message();
  EXPECT_FALSE(testing::exists_no_follow(root));
}

TEST_F(LongPaths, RelocationMovesTheFlatPerchItself) {
  const fs::path flat = flat_psyche_dir(data(), "alpha");
  const fs::path nested = nested_psyche_dir(data(), "alpha");
  write_file(flat / "info.json", "flat record");
  write_file(flat / "ready", "");
  write_file(flat / "inbox" / "a.msg", "flat a");
  write_file(flat / "inbox" / "old" / "b.msg", "flat b");
  write_file(nested / "inbox" / "a.msg", "nested a");

  const RelocationResult result = relocate_perch(flat, nested);

  // All four flat files count as moved, including a.msg, which met a file of the same name and is
  // the one renamed.
  EXPECT_EQ(result.moved, 4u);
  EXPECT_EQ(result.renamed, 1u);
  EXPECT_EQ(read_file(nested / "info.json"), "flat record");
  EXPECT_EQ(read_file(nested / "ready"), "");
  EXPECT_EQ(read_file(nested / "inbox" / "a.msg"), "nested a");
  EXPECT_EQ(read_file(nested / "inbox" / "a.relocated-1.msg"), "flat a");
  EXPECT_EQ(read_file(nested / "inbox" / "old" / "b.msg"), "flat b");
  // Would exist if listing the flat perch had returned the current directory's entries.
  EXPECT_FALSE(testing::exists_no_follow(nested / "decoy.msg"));
  EXPECT_FALSE(testing::exists_no_follow(flat));
}

}  // namespace
}  // namespace kelo
