#include "kelo/relocation.h"

#include <gtest/gtest.h>

#include <filesystem>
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

constexpr const char* kLegacyRecord =
    R"({"kelo_id":"phase25relo-psyche","started":"2026-05-21T00:00:00Z","mode":"poll",)"
    R"("pid":4294967295,"session_id":"phase25-relo","state":"psyche"})";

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

  EXPECT_EQ(move_file_no_replace(temp.path() / "absent", temp.path() / "other", error),
            MoveOutcome::kFailed);
  EXPECT_TRUE(error);
}

class RelocatePerch : public ::testing::Test {
 protected:
  fs::path flat() const { return temp_.path() / "keloery" / "phase25relo-psyche"; }
  fs::path nested() const {
    return temp_.path() / "keloery" / "phase25relo" / "nested" / "phase25relo-psyche";
  }

 private:
  TempDir temp_;
};

TEST_F(RelocatePerch, MovesEverythingIntoAFreshPlace) {
  write_file(flat() / "info.json", kLegacyRecord);
  write_file(flat() / "ready", "");
  write_file(flat() / "inbox" / "foo.msg", "hello from foo");
  const RelocationResult result = relocate_perch(flat(), nested());
  EXPECT_EQ(result.moved, 3u);
  EXPECT_EQ(result.renamed + result.dropped, 0u);
  EXPECT_EQ(read_file(nested() / "info.json"), kLegacyRecord);
  EXPECT_TRUE(exists_no_follow(nested() / "ready"));
  EXPECT_EQ(read_file(nested() / "inbox" / "foo.msg"), "hello from foo");
  EXPECT_FALSE(exists_no_follow(flat()));
}

TEST_F(RelocatePerch, NeverOverwritesWhatTheNestedPlaceHolds) {
  write_file(flat() / "info.json", kLegacyRecord);
  write_file(flat() / "inbox" / "a.msg", "flat a");
  write_file(flat() / "inbox" / "b.msg", "flat b");
  write_file(flat() / "inbox" / "c.msg", "flat c");
  write_file(nested() / "info.json", "nested record");
  write_file(nested() / "inbox" / "a.msg", "nested a");
  write_file(nested() / "inbox" / "c.msg", "nested c");
  write_file(nested() / "inbox" / "c.relocated-1.msg", "nested c, earlier relocation");

  const RelocationResult result = relocate_perch(flat(), nested());

  EXPECT_EQ(read_file(nested() / "info.json"), "nested record");
  EXPECT_EQ(read_file(nested() / "inbox" / "a.msg"), "nested a");
  EXPECT_EQ(read_file(nested() / "inbox" / "c.msg"), "nested c");
  EXPECT_EQ(read_file(nested() / "inbox" / "c.relocated-1.msg"), "nested c, earlier relocation");
  // Messages whose names were taken are kept under fresh names, not lost.
  EXPECT_EQ(read_file(nested() / "inbox" / "a.relocated-1.msg"), "flat a");
  EXPECT_EQ(read_file(nested() / "inbox" / "c.relocated-2.msg"), "flat c");
  EXPECT_EQ(read_file(nested() / "inbox" / "b.msg"), "flat b");
  EXPECT_EQ(result.moved, 1u);
  EXPECT_EQ(result.renamed, 2u);
  EXPECT_EQ(result.dropped, 1u);  // the flat info.json
  EXPECT_FALSE(exists_no_follow(flat()));
}

TEST_F(RelocatePerch, AFileInTheWayOfADirectoryWins) {
  write_file(flat() / "inbox" / "a.msg", "flat a");
  write_file(nested() / "inbox", "a file named inbox");
  const RelocationResult result = relocate_perch(flat(), nested());
  EXPECT_EQ(read_file(nested() / "inbox"), "a file named inbox");
  EXPECT_EQ(result.dropped, 1u);
  EXPECT_FALSE(exists_no_follow(flat()));
}

}  // namespace
}  // namespace kelo
