// Decoding captured bytes and searching the text.
#include "text.h"

#include <gtest/gtest.h>

#include <string>

namespace suite {
namespace {

// A macro, so that it joins neighbouring string literals; escapes are read before the joining, so
// in FFFD "A" the final \xBD does not swallow the A.
#define FFFD "\xEF\xBF\xBD"

// The number of replacements depends on how far a sequence could still be valid: E2 82 is a good
// start, so both bytes give one, while after E0 the byte 80 is out of range, so E0 80 AF gives
// three.
TEST(TextTest, LossyTextReplacesEachInvalidSequenceOnce) {
  static const struct {
    const char* name;
    // std::string keeps the length, so the case with an embedded NUL is compared in full; a plain
    // char pointer would end at the NUL.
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
    // These cases carry no name, so the text and needle themselves identify a failing one.
    SCOPED_TRACE(std::string(c.text) + " / " + c.needle);
    EXPECT_EQ(contains(c.text, c.needle), c.found);
  }
}

TEST(TextTest, PathTextDecodesLikeLossyText) {
  EXPECT_EQ(path_text("/tmp/kelo-suite-1/.zib"), "/tmp/kelo-suite-1/.zib");
  // FF can start no UTF-8 character, so the message text gets one replacement for it, while the
  // environment value below must keep the byte or it would name a different file.
  EXPECT_EQ(path_text(std::filesystem::path("/tmp/bad\xFFname")), "/tmp/bad" FFFD "name");
  EXPECT_EQ(path_env_value(std::filesystem::path("/tmp/bad\xFFname")), "/tmp/bad\xFFname");
}

}  // namespace
}  // namespace suite
