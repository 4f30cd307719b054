/*
 * Runs the perch functions against real directories, apart from the path and clock tests, which
 * need no files. Where the format matters, the raw bytes of a file are compared; where the content
 * matters, a record is written and read back through read_record. Both halves of the round trip
 * are therefore pinned, and a change to the layout or member order shows up here.
 */
#include "kelo/perch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "kelo/test_util.h"

namespace kelo {
namespace {

namespace fs = std::filesystem;
using testing::kNoLinks;
using testing::make_directory_link;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

TEST(PerchPaths, Layout) {
  // The functions under test only join names, so this directory need not exist.
  const fs::path data = "/data";
  EXPECT_EQ(perch_dir(data, "alpha"), fs::path("/data/keloery/alpha"));
  EXPECT_EQ(perch_dir(data, "beta", std::string("alpha")),
            fs::path("/data/keloery/alpha/nested/beta"));
  EXPECT_EQ(nested_psyche_dir(data, "alpha"), fs::path("/data/keloery/alpha/nested/alpha-psyche"));
  EXPECT_EQ(flat_psyche_dir(data, "alpha"), fs::path("/data/keloery/alpha-psyche"));
}

TEST(WriteRecord, CompactMembersInOrderAndNoTemporaryLeft) {
  TempDir temp;
  const fs::path perch = temp.path() / "p";
  // write_record expects the perch to exist already.
  fs::create_directories(perch);
  write_record(perch,
               to_record({"alpha", "2026-04-19T00:00:00Z", "listen", 77, "test", "listener"}));
  // The exact text pins both the member order and the absence of spaces.
  EXPECT_EQ(read_file(perch / "info.json"),
            R"({"kelo_id":"alpha","started":"2026-04-19T00:00:00Z","mode":"listen","pid":77,)"
            R"("session_id":"test","state":"listener"})");
  // Replacing an existing record goes through the same rename.
  write_record(perch, to_record({"alpha", "t", "listen", 78, "test", "stopped"}));
  EXPECT_EQ(read_record(perch)->at("pid"), 78);
  // Both writes use the same temporary name, as it is built from the process id. Counting every
  // entry would expose one left beside the record.
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(perch)) {
    ++entries;
  }
  EXPECT_EQ(entries, 1u) << "only info.json may remain";
}

TEST(WriteRecord, OutsideTextIsEscaped) {
  TempDir temp;
  // A quote, a backslash, a line feed and a control byte all need escaping in JSON; written raw,
  // they would make the record unreadable or change its value.
  const std::string session = "a\"b\\c\nd\x01";
  write_record(temp.path(), to_record({"alpha", "t", "mode \"x\"", 1, session, "listener"}));
  const std::optional<Record> back = read_record(temp.path());
  ASSERT_TRUE(back.has_value()) << read_file(temp.path() / "info.json").value_or("<missing>");
  EXPECT_EQ(back->at("session_id"), session);
  EXPECT_EQ(back->at("mode"), "mode \"x\"");
}

TEST(WriteRecord, InvalidUtf8IsReplacedNotFatal) {
  TempDir temp;
  write_record(temp.path(), to_record({"alpha", "t", "listen", 1, "bad\xff", "listener"}));
  const std::optional<Record> back = read_record(temp.path());
  ASSERT_TRUE(back.has_value());
  // The byte 0xff never occurs in valid UTF-8. It comes back as U+FFFD, which is EF BF BD in
  // UTF-8, and the text before it is kept.
  EXPECT_EQ(back->at("session_id"), "bad\xef\xbf\xbd");
}

// The rejected texts are of two kinds: the empty text, NOT JSON and the lone brace fail to parse,
// while the array and the string parse but are not objects. A missing file is checked last.
TEST(ReadRecord, OnlyJsonObjectsAreRecords) {
  static const struct {
    const char* text;
    bool is_record;
  } kCases[] = {
      {R"({"pid":1})", true}, {"", false},      {"NOT JSON", false},
      {"[1]", false},         {"\"x\"", false}, {"{", false},
  };
  TempDir temp;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    write_file(temp.path() / "info.json", c.text);
    EXPECT_EQ(read_record(temp.path()).has_value(), c.is_record);
  }
  fs::remove(temp.path() / "info.json");
  EXPECT_FALSE(read_record(temp.path()).has_value());
}

TEST(EnsurePerchLayout, CreatesWhatIsMissingAndKeepsTheRest) {
  TempDir temp;
  const fs::path perch = temp.path() / "keloery" / "alpha";
  write_file(perch / "inbox" / "foo.msg", "hello from foo");
  // The marker is normally empty; giving it content shows that opening it again does not truncate
  // it.
  write_file(perch / "ready", "kept");
  ensure_perch_layout(perch);
  EXPECT_EQ(read_file(perch / "inbox" / "foo.msg"), "hello from foo");
  EXPECT_EQ(read_file(perch / "ready"), "kept");

  // Neither this perch nor its inbox exists yet, so the call has to create both.
  const fs::path fresh = temp.path() / "keloery" / "beta";
  ensure_perch_layout(fresh);
  EXPECT_TRUE(fs::is_directory(fresh / "inbox"));
  EXPECT_EQ(read_file(fresh / "ready"), "");
}

TEST(ListPerches, TopLevelThenNestedSorted) {
  TempDir temp;
  const fs::path root = perch_root(temp.path());
  fs::create_directories(root / "b" / "nested" / "b-psyche");
  fs::create_directories(root / "a");
  // A regular file at the top level must not be listed. The directory named nested must not appear
  // either, only what is inside it.
  write_file(root / "stray-file", "");
  EXPECT_EQ(list_perches(temp.path()),
            (std::vector<fs::path>{root / "a", root / "b", root / "b" / "nested" / "b-psyche"}));
  // A missing root gives an empty list, not an error.
  EXPECT_TRUE(list_perches(temp.path() / "absent").empty());
}

TEST(ListPerches, LinksAreNotFollowed) {
  TempDir temp;
  const fs::path root = perch_root(temp.path());
  fs::create_directories(root / "a");
  // The link leads to a real perch, so following it would list the same perch a second time as
  // c-link.
  if (!make_directory_link(root / "a", root / "c-link")) GTEST_SKIP() << kNoLinks;
  EXPECT_EQ(list_perches(temp.path()), (std::vector<fs::path>{root / "a"}));
}

TEST(PendingMessages, CountsInboxFiles) {
  TempDir temp;
  // There is no inbox yet, which counts as no messages.
  EXPECT_EQ(pending_messages(temp.path()), 0u);
  write_file(temp.path() / "inbox" / "a.msg", "1");
  write_file(temp.path() / "inbox" / "b.msg", "2");
  EXPECT_EQ(pending_messages(temp.path()), 2u);
}

TEST(UtcNow, Iso8601Seconds) {
  // The time itself cannot be predicted, so only its shape and rough digit ranges are checked;
  // years 2000 to 2099 match.
  EXPECT_TRUE(
      std::regex_match(utc_now(), std::regex(R"(20\d\d-[01]\d-[0-3]\dT[0-2]\d:[0-5]\d:[0-6]\dZ)")))
      << utc_now();
}

}  // namespace
}  // namespace kelo
