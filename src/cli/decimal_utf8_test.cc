/*
 * Checks the value helpers behind the command line: which words count as decimal numbers, which
 * bytes count as UTF-8, and how far decoding moves. The first two tests run tables whose rows sit
 * on both sides of each limit, and a trace names the failing row. The last one walks a single
 * string with one shared position.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "cli/values.h"

namespace cli {
namespace {

// The limit is inclusive and belongs to the row: 4294967295 passes under kU32Max, 4294967296 does
// not. 99999999999999999999 would wrap to 7766279631452241919 in 64 bits, which is below kU64Max,
// so comparing the wrapped result with the limit would wrongly accept it.
TEST(ParseDecimal, DecimalOnlyWithOptionalPlusAndRangeChecks) {
  static const struct {
    const char* word;
    std::uint64_t max;
    std::optional<std::uint64_t> expected;
  } kCases[] = {
      {"0", kU64Max, 0},
      {"480", kU64Max, 480},
      {"+30", kU64Max, 30},
      {"010", kU64Max, 10},  // leading zeros are decimal, not octal
      {"18446744073709551615", kU64Max, kU64Max},
      {"18446744073709551616", kU64Max, std::nullopt},
      {"99999999999999999999", kU64Max, std::nullopt},
      {"4294967295", kU32Max, 4294967295u},
      {"4294967296", kU32Max, std::nullopt},
      {"+4294967295", kU32Max, 4294967295u},
      {"-1", kU64Max, std::nullopt},
      {"-0", kU64Max, std::nullopt},
      {"0x10", kU64Max, std::nullopt},
      {"1e3", kU64Max, std::nullopt},
      {"", kU64Max, std::nullopt},
      {"+", kU64Max, std::nullopt},
      {"++1", kU64Max, std::nullopt},
      {" 1", kU64Max, std::nullopt},
      {"1 ", kU64Max, std::nullopt},
      {"3x", kU64Max, std::nullopt},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.word);
    EXPECT_EQ(parse_decimal(row.word, row.max), row.expected);
  }
}

TEST(Utf8, AcceptsWellFormedTextOnly) {
  static const struct {
    std::string text;
    bool valid;
  } kCases[] = {
      {"", true},
      {"ascii only", true},
      {"\xC3\xA9", true},              // U+00E9
      {"\xE2\x82\xAC", true},          // U+20AC
      {"\xF0\x9F\x98\x80", true},      // U+1F600
      {"\xF4\x8F\xBF\xBF", true},      // U+10FFFF
      {std::string("a\0b", 3), true},  // NUL is a character
      {"\xFF", false},
      {"\x80", false},              // lone continuation byte
      {"\xC3", false},              // cut short at the end
      {"\xC3(", false},             // bad continuation
      {"\xC0\xAF", false},          // overlong '/'
      {"\xE0\x80\xAF", false},      // overlong, three bytes
      {"\xED\xA0\x80", false},      // surrogate U+D800
      {"\xF4\x90\x80\x80", false},  // past U+10FFFF
      {"ok\xE2\x82", false},
  };
  for (const auto& row : kCases) {
    // PrintToString escapes bytes that are not printable, so a failing row can be read in the
    // trace.
    SCOPED_TRACE(::testing::PrintToString(row.text));
    EXPECT_EQ(is_valid_utf8(row.text), row.valid);
  }
}

// The sequences take 1, 2, 1 and 4 bytes, so `pos` runs 0, 1, 3, 4, 8. The bad byte still moves it
// by one, which lets a decoding loop go on to the next character instead of standing still.
TEST(Utf8, DecodeAdvancesPastOneSequenceOrOneBadByte) {
  const std::string text = "a\xC3\xA9\xFF\xF0\x9F\x98\x80";
  std::size_t pos = 0;
  EXPECT_EQ(decode_utf8(text, pos), U'a');
  EXPECT_EQ(pos, 1u);
  EXPECT_EQ(decode_utf8(text, pos), U'\u00E9');
  EXPECT_EQ(pos, 3u);
  EXPECT_EQ(decode_utf8(text, pos), std::nullopt);
  EXPECT_EQ(pos, 4u);
  EXPECT_EQ(decode_utf8(text, pos), U'\U0001F600');
  EXPECT_EQ(pos, text.size());
}

}  // namespace
}  // namespace cli
