/*
 * Checks the conversions both ways: the plain ones put U+FFFD for what they cannot read, the exact
 * one returns nothing.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/utf16.h"

namespace {

TEST(Utf16, WellFormedTextMakesTheRoundTrip) {
  for (const std::string text : {"", "kelo", "Jos\xc3\xa9 \xd0\x96", "\xf0\x9f\x90\xa6 bird"}) {
    const std::wstring wide = platform::utf16_from_utf8(text);
    EXPECT_EQ(platform::utf8_from_utf16(wide), text);
    EXPECT_EQ(platform::utf16_from_utf8_exact(text), wide) << text;
  }
  // A character outside the basic plane is a surrogate pair.
  EXPECT_EQ(platform::utf16_from_utf8("\xf0\x9f\x90\xa6"), std::wstring(L"\xD83D\xDC26"));
  EXPECT_EQ(platform::utf16_from_utf8("\xc3\xa9"), std::wstring(L"\u00e9"));
}

TEST(Utf16, WhatCannotBeReadBecomesTheReplacementCharacter) {
  // A high surrogate with no partner; EF BF BD is U+FFFD in UTF-8.
  EXPECT_EQ(platform::utf8_from_utf16(std::wstring(1, wchar_t(0xD800))), "\xef\xbf\xbd");
  EXPECT_EQ(platform::utf16_from_utf8("a\xff"), std::wstring(L"a\uFFFD"));
}

TEST(Utf16, ExactConversionRefusesWhatIsNotUtf8) {
  // A byte UTF-8 does not use, a lead byte without its continuation, and an overlong slash; the
  // length is printed since the text itself is unreadable.
  for (const std::string text : {"a\xff", "\xc3", "\xc0\xaf"}) {
    EXPECT_FALSE(platform::utf16_from_utf8_exact(text).has_value()) << text.size();
  }
  // Empty text is well-formed: converted, not refused.
  EXPECT_EQ(platform::utf16_from_utf8_exact(""), std::wstring());
}

}  // namespace
