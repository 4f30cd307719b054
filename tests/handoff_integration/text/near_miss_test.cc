// Where a text looked for is instead, and what the streams' ends say.
#include "text/near_miss.h"

#include <gtest/gtest.h>

#include <string>

#include "text/stream_lines.h"

namespace suite {
namespace {

// Both names appear word for word inside the expected strings below, so rewording one means
// rewording those too.
constexpr std::string_view kErr = "standard error";
constexpr std::string_view kOut = "standard output";

TEST(NearMissTest, WhereElseNamesTheStreamTheLineAndTheDifference) {
  static const struct {
    const char* name;
    // Length matters here: 'ab:' has three characters, below the minimum of four for one-character
    // edits, so 'ax:' is not reported as close.
    std::string needle;
    std::string err;  // looked in
    std::string out;  // the other stream
    // Columns count characters of the unescaped line. After the two-byte accented letter, the
    // differing 'K' is at byte offset 11 but column 11, not 12. A whitespace difference is placed
    // where the run starts: in 'HANDOFF:  trampoline' that is column 9. For a doubled letter the
    // second one is named, since the first still matches: the 'T' at column 9.
    std::string lines;
  } kCases[] = {
      {"on the other stream", "No online listeners.", "", "x\nNo online listeners. Pass --all\n",
       "\nlooked for: 'No online listeners.' on standard error"
       "\nfound on standard output, not standard error, line 2: 'No online listeners. Pass --all'"},
      {"other case, column counted in characters", "Dovadiz kelo messaging", "",
       "\xC3\xA9 Dovadiz Kelo messaging for Claude Code\n",
       "\nlooked for: 'Dovadiz kelo messaging' on standard error"
       "\nclosest: standard output, not standard error, line 1: "
       "'\xC3\xA9 Dovadiz Kelo messaging for Claude Code'"
       "\n  differs in case at column 11"},
      {"another separator", "HANDOFF_DEFER:w1", "note\nHANDOFF_DEFER-w1\n", "",
       "\nlooked for: 'HANDOFF_DEFER:w1' on standard error"
       "\nclosest: standard error, line 2: 'HANDOFF_DEFER-w1'"
       "\n  differs at column 14: '-' where ':' was looked for"},
      {"whitespace added", "HANDOFF: trampoline ->", "HANDOFF:  trampoline -> /d/kelo\r\n", "",
       "\nlooked for: 'HANDOFF: trampoline ->' on standard error"
       "\nclosest: standard error, line 1: 'HANDOFF:  trampoline -> /d/kelo'"
       "\n  differs in whitespace at column 9"},
      {"whitespace dropped", "HANDOFF:w1 target=", "HANDOFF:w1target=relay\n", "",
       "\nlooked for: 'HANDOFF:w1 target=' on standard error"
       "\nclosest: standard error, line 1: 'HANDOFF:w1target=relay'"
       "\n  differs in whitespace at column 11"},
      {"a character missing", "PULSE_TRIGGER", "", "PULSE_TRIGGR\n",
       "\nlooked for: 'PULSE_TRIGGER' on standard error"
       "\nclosest: standard output, not standard error, line 1: 'PULSE_TRIGGR'"
       "\n  lacks 'E' at column 12"},
      {"a character added", "DUPLICATE:", "DUPLICATTE: held\n", "",
       "\nlooked for: 'DUPLICATE:' on standard error"
       "\nclosest: standard error, line 1: 'DUPLICATTE: held'"
       "\n  has an extra 'T' at column 9"},
      {"a case difference beats a changed character further up", "PULSE_TRIGGER",
       "PULSE_TRIGGEX\npulse_trigger\n", "",
       "\nlooked for: 'PULSE_TRIGGER' on standard error"
       "\nclosest: standard error, line 2: 'pulse_trigger'"
       "\n  differs in case at column 1"},
      {"nothing close", "DUPLICATE:", "listening\n", "ok\n",
       "\nlooked for: 'DUPLICATE:' on standard error"
       "\nnothing close to it on standard error or standard output"},
      {"both empty", "DUPLICATE:", "", "",
       "\nlooked for: 'DUPLICATE:' on standard error"
       "\nnothing close: standard error and standard output are both empty"},
      {"short needles get no one-character matches", "ab:", "ax:\n", "",
       "\nlooked for: 'ab:' on standard error"
       "\nnothing close to it on standard error or standard output"},
      {"escaped as shown; columns count what the tool wrote", "PULSE_TRIGGER",
       "\x1b]0;x\x07pulse_TRIGGER\n", "",
       "\nlooked for: 'PULSE_TRIGGER' on standard error"
       "\nclosest: standard error, line 1: '\\x1b]0;x\\x07pulse_TRIGGER'"
       "\n  differs in case at column 7"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // The first stream is the one looked in, so each expected text opens by naming standard error,
    // even where the match is on standard output.
    EXPECT_EQ(where_else(c.needle, {kErr, c.err}, {kOut, c.out}), c.lines);
  }
}

TEST(NearMissTest, ALongLineIsQuotedAroundItsMatch) {
  // A named string, because the line inside the near miss is a view into it and is read again
  // below.
  const std::string line = std::string(500, 'a') + "DUPLICATe:" + std::string(500, 'b');
  const auto miss = near_miss(line, "DUPLICATE:");
  ASSERT_TRUE(miss.has_value());
  // The match starts at offset 500 and the lowercase 'e' is 8 bytes into it, so offset 508 is
  // column 509.
  EXPECT_EQ(miss->difference, "differs in case at column 509");
  // The window starts 60 bytes before the match, at 440, and spans 200 bytes: 60 + 10 for the
  // match + 130. Text is cut off on both sides, hence both ellipses.
  EXPECT_EQ(quoted_line(miss->line),
            "'..." + std::string(60, 'a') + "DUPLICATe:" + std::string(130, 'b') + "...'");
}

TEST(NearMissTest, AForbiddenTextFarDownAFloodIsStillFound) {
  // Past the near-miss scan limit, and on a line with a carriage return.
  const std::string flood =
      std::string(kNearMissScanLimit + 10, '\n') + "x HANDOFF: trampoline -> b\r\n";
  // near_miss would stop before this line; line_containing searches the whole text.
  const auto line = line_containing(flood, "HANDOFF:");
  ASSERT_TRUE(line.has_value());
  // One line feed ends each of the kNearMissScanLimit + 10 empty lines, so the text is on the line
  // after them.
  EXPECT_EQ(line->number, kNearMissScanLimit + 11);
  EXPECT_EQ(line->text, "x HANDOFF: trampoline -> b");
  EXPECT_EQ(line->at, 2u);
  // Only an exact match counts here, so a missing colon is enough to find nothing.
  EXPECT_FALSE(line_containing("HANDOFF", "HANDOFF:").has_value());
}

TEST(NearMissTest, ClosestOfLooksAtBothStreams) {
  EXPECT_EQ(closest_of("Dovadiz kelo", {kOut, "usage\n"}, {kErr, "dovadiz kelo\n"}),
            "\nclosest: standard error, line 1: 'dovadiz kelo'\n  differs in case at column 1");
  // One empty stream is not enough for the 'both empty' wording.
  EXPECT_EQ(closest_of("Dovadiz kelo", {kOut, "usage\n"}, {kErr, ""}),
            "\nnothing close to it on standard output or standard error");
}

TEST(StreamLinesTest, FoundOnQuotesTheLine) {
  EXPECT_EQ(found_on("trampoline", {kErr, "start\ntrampoline guarded: running here\n"}),
            "\nfound 'trampoline' on standard error, line 2: 'trampoline guarded: running here'");
  EXPECT_EQ(found_on("trampoline", {kErr, "start\n"}), "\n'trampoline' is not on standard error");
}

// The expected texts show up to three closing lines per stream. Blank lines are skipped but still
// counted, so 'usage' keeps number 3. An earlier error line is added only when it falls outside
// those shown, and a stream holding just a line feed reads as empty.
TEST(StreamLinesTest, StreamEndsShowsTheLastLinesAndAnEarlierErrorLine) {
  static const struct {
    const char* name;
    std::string err;
    std::string out;
    std::string lines;
  } kCases[] = {
      {"a traceback's last line",
       "Traceback (most recent call last):\n  File \"k\", line 3\n"
       "  raise X\nRuntimeError: bad manifest\n",
       "",
       "\nstandard error ends:\n  2: '  File \"k\", line 3'\n  3: '  raise X'"
       "\n  4: 'RuntimeError: bad manifest'"
       "\n  last error line before them:\n  1: 'Traceback (most recent call last):'"
       "\nstandard output: empty"},
      {"an error line before a usage note, blank lines skipped",
       "error: cannot read listeners\n\nusage: kelo list\n  --all\r\n  --json\r\n\n", "done",
       "\nstandard error ends:\n  3: 'usage: kelo list'\n  4: '  --all'\n  5: '  --json'"
       "\n  last error line before them:\n  1: 'error: cannot read listeners'"
       "\nstandard output ends:\n  1: 'done'"},
      {"few lines, nothing more to show", "kelo: no such file\n", "\n",
       "\nstandard error ends:\n  1: 'kelo: no such file'\nstandard output: empty"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(stream_ends({kErr, c.err}, {kOut, c.out}), c.lines);
  }
}

}  // namespace
}  // namespace suite
