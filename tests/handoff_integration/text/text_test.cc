// Decoding captured bytes and searching the text.
#include "text/text.h"

#include <gtest/gtest.h>

#include <string>

namespace suite {
namespace {

#define FFFD "\xEF\xBF\xBD"

TEST(TextTest, LossyTextReplacesEachInvalidSequenceOnce) {
  static const struct {
    const char* name;
    std::string bytes;
    std::string text;
  } kCases[] = {
      {"empty", "", ""},
      {"ASCII", "list\n", "list\n"},
      {"valid two, three and four bytes", "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
       "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"NUL is a character", std::string("a\0b", 3), std::string("a\0b", 3)},
      {"stray continuation byte", "a\x80z", "a" FFFD "z"},
      {"bytes that never start a character", "\xC0\xC1\xF5\xFF", FFFD FFFD FFFD FFFD},
      {"overlong slash: two bad bytes", "\xC0\xAF", FFFD FFFD},
      {"overlong three-byte form", "\xE0\x80\xAF", FFFD FFFD FFFD},
      {"cut sequence before ASCII: one replacement",
       "\xE2\x82"
       "A",
       FFFD "A"},
      {"cut four-byte sequence at the end", "x\xF0\x9F\x98", "x" FFFD},
      {"encoded surrogate", "\xED\xA0\x80", FFFD FFFD FFFD},
      {"largest code point", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
      {"above the largest code point", "\xF4\x90\x80\x80", FFFD FFFD FFFD FFFD},
      {"lead byte followed by another lead", "\xC3\xC3\xA9", FFFD "\xC3\xA9"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(lossy_text(c.bytes), c.text);
  }
}

TEST(TextTest, ContainsIsAPlainCaseSensitiveSubstringTest) {
  static const struct {
    const char* text;
    const char* needle;
    bool found;
  } kCases[] = {
      {"HANDOFF: trampoline -> /x/kelo", "HANDOFF: trampoline ->", true},
      {"handoff: trampoline ->", "HANDOFF:", false},
      {"a.b", ".", true},
      {"abc", "a.c", false},             // no pattern syntax
      {"line\r\n", "line\n", false},     // no line-end normalisation
      {"e\xCC\x81", "\xC3\xA9", false},  // no Unicode normalisation
      {"anything", "", true},
      {"", "x", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.text) + " / " + c.needle);
    EXPECT_EQ(contains(c.text, c.needle), c.found);
  }
}

TEST(TextTest, ShownStreamIsWholeUpToTheLimitThenHeadAndTail) {
  constexpr std::size_t kHalf = kShownStreamLimit / 2;
  const std::string euro = "\xE2\x82\xAC";
  std::string euros;
  while (euros.size() < 3 * kShownStreamLimit) euros += euro;
  std::string numbered;  // distinct content, so head and tail can be told apart
  for (int i = 0; numbered.size() < 100'000; ++i) numbered += std::to_string(i) + "\n";
  static const struct {
    const char* name;
    std::string text;
    std::size_t not_shown;  // 0: shown whole
  } kCases[] = {
      {"empty", "", 0},
      {"at the limit", std::string(kShownStreamLimit, 'a'), 0},
      {"one byte past", std::string(kShownStreamLimit + 1, 'a'), 1},
      {"20 MB", std::string(std::size_t{20} << 20, 'x'), (std::size_t{20} << 20) - 2 * kHalf},
      {"distinct lines", numbered, numbered.size() - 2 * kHalf},
      // The text is 3-byte characters; neither cut may split one.
      {"three-byte characters", euros, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string shown = shown_stream(c.text);
    if (c.text.size() <= kShownStreamLimit) {
      EXPECT_EQ(shown, c.text);
      continue;
    }
    const std::size_t marker_at = shown.find("\n[... ");
    ASSERT_NE(marker_at, std::string::npos);
    const std::size_t marker_end = shown.find(" bytes not shown ...]\n", marker_at);
    ASSERT_NE(marker_end, std::string::npos);
    const std::size_t not_shown =
        std::stoul(shown.substr(marker_at + 6, marker_end - marker_at - 6));
    const std::string head = shown.substr(0, marker_at);
    const std::string tail = shown.substr(marker_end + 22);
    EXPECT_LE(head.size(), kHalf);
    EXPECT_LE(tail.size(), kHalf);
    EXPECT_GE(head.size() + tail.size(), 2 * kHalf - 6);
    EXPECT_EQ(head.size() + not_shown + tail.size(), c.text.size());
    if (c.not_shown != 0) {
      EXPECT_EQ(not_shown, c.not_shown);
    }
    EXPECT_EQ(head, c.text.substr(0, head.size()));
    EXPECT_EQ(tail, c.text.substr(c.text.size() - tail.size()));
    EXPECT_EQ(lossy_text(shown), shown) << "a cut split a character";
    EXPECT_LT(shown.size(), kShownStreamLimit + 64);
  }
}

// The one place every cut of text (failure messages, records, removal
// errors) finds its boundary: inside a character it moves to that
// character's start or past its end, never further than three bytes.
TEST(TextTest, Utf8CutNeverSplitsACharacter) {
  const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z";  // a é € 😀 z
  const std::string stray = "a\x80\x80\x80\x80\x80z";                 // no lead byte before the run
  const struct {
    const char* name;
    const std::string& text;
    std::size_t at;
    std::size_t to_start;
    std::size_t to_end;
  } kCases[] = {
      {"on a one-byte character", text, 0, 0, 0},
      {"on a lead byte", text, 1, 1, 1},
      {"inside a two-byte character", text, 2, 1, 3},
      {"inside a three-byte character", text, 5, 3, 6},
      {"on the last byte of a four-byte character", text, 9, 6, 10},
      {"at the end", text, text.size(), text.size(), text.size()},
      {"inside a run of stray continuation bytes", stray, 4, 1, 6},
      {"at the run's fifth byte", stray, 5, 2, 6},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(utf8_cut(c.text, c.at, CutToward::kStart), c.to_start);
    EXPECT_EQ(utf8_cut(c.text, c.at, CutToward::kEnd), c.to_end);
  }
}

// A capture cut at its cap holds a note where its middle went; when the
// message leaves that part out, its omission line says what the capture cut.
TEST(TextTest, ShownStreamCarriesACaptureCutNoteOn) {
  const std::string head(40000, 'h');
  const std::string tail(40000, 't');
  const std::string text = head + "\n[capture cut: 99983630 of 167092494 bytes not kept]\n" + tail;
  const std::string shown = shown_stream(text);
  EXPECT_TRUE(contains(shown, "\n[... " + std::to_string(text.size() - kShownStreamLimit) +
                                  " bytes not shown; capture cut: 99983630 of 167092494 bytes "
                                  "not kept ...]\n"))
      << shown.substr(kShownStreamLimit / 2 - 10, 120);
  // Shown whole, the note is there as it is.
  EXPECT_EQ(shown_stream("a\n[capture cut: 5 of 9 bytes not kept]\nb"),
            "a\n[capture cut: 5 of 9 bytes not kept]\nb");
}

TEST(TextTest, PathTextDecodesLikeLossyText) {
  EXPECT_EQ(path_text("/tmp/kelo-suite-1/.zib"), "/tmp/kelo-suite-1/.zib");
#ifdef _WIN32
  // A Windows path is UTF-16: it reaches text as UTF-8, and only an unpaired
  // surrogate, which no UTF-8 can carry, becomes the replacement.
  const std::filesystem::path wide(L"C:\\tmp\\caf\u00E9\u65E5");
  EXPECT_EQ(path_text(wide), "C:\\tmp\\caf\xC3\xA9\xE6\x97\xA5");
  EXPECT_EQ(path_env_value(wide), "C:\\tmp\\caf\xC3\xA9\xE6\x97\xA5");
  EXPECT_EQ(path_text(std::filesystem::path(std::wstring(L"C:\\bad") + wchar_t(0xD800))), FFFD);
#else
  // A POSIX path is bytes: text shows what is not UTF-8 as the replacement,
  // the environment carries the bytes as they are.
  EXPECT_EQ(path_text(std::filesystem::path("/tmp/bad\xFFname")), "/tmp/bad" FFFD "name");
  EXPECT_EQ(path_env_value(std::filesystem::path("/tmp/bad\xFFname")), "/tmp/bad\xFFname");
#endif
}

// What the tool printed reaches the terminal as text: nothing in it may
// clear the screen, set the title, write the clipboard or start a line.
TEST(TextTest, PrintableEscapesEveryControlCharacterAndNothingElse) {
  static const struct {
    const char* name;
    std::string text;
    std::string shown;  // by printable()
    std::string line;   // by printable_line()
  } kCases[] = {
      {"plain text, tabs and line feeds stay", "a\tb\nc", "a\tb\nc", "a\tb\\nc"},
      {"non-ASCII stays", "\xC3\xA9 \xE2\x82\xAC " FFFD, "\xC3\xA9 \xE2\x82\xAC " FFFD,
       "\xC3\xA9 \xE2\x82\xAC " FFFD},
      {"backslashes stay", R"(C:\Users\x1b)", R"(C:\Users\x1b)", R"(C:\Users\x1b)"},
      {"escape sequences", "\x1b[2J\x1b]0;t\x07", R"(\x1b[2J\x1b]0;t\x07)",
       R"(\x1b[2J\x1b]0;t\x07)"},
      {"carriage return and NUL", std::string("a\rb\0c", 5), R"(a\rb\0c)", R"(a\rb\0c)"},
      {"DEL and other C0", "\x7f\x01\x1f", R"(\x7f\x01\x1f)", R"(\x7f\x01\x1f)"},
      {"C1 controls, CSI among them",
       "\xC2\x9B"
       "31m\xC2\x85",
       R"(\u009b31m\u0085)", R"(\u009b31m\u0085)"},
      {"first character past C1 stays", "\xC2\xA0", "\xC2\xA0", "\xC2\xA0"},
      {"bytes that are no UTF-8",
       "\xFF\x9B"
       "a",
       R"(\xff\x9ba)", R"(\xff\x9ba)"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(printable(c.text), c.shown);
    EXPECT_EQ(printable_line(c.text), c.line);
  }
  // A failure message's view of a stream is escaped too, cut or not.
  EXPECT_EQ(shown_stream("\x1b[2J"), R"(\x1b[2J)");
  const std::string shown = shown_stream(std::string(100, '\x1b') + std::string(100, 'x'), 64);
  EXPECT_EQ(shown.find('\x1b'), std::string::npos) << shown;
}

}  // namespace
}  // namespace suite
