/*
 * Checks the quoting from both ends. One table of words and their quoted forms drives the per-word
 * test, and on Windows the same words are also joined and given to the system's own splitter,
 * which must return them unchanged. A row added to the table therefore enters both tests.
 */
#include "platform/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>
#endif

namespace {

struct QuotingCase {
  const char* name;
  std::wstring word;
  std::wstring quoted;
};

const std::vector<QuotingCase>& quoting_cases() {
  // Two backslashes before a quote become 2 * 2 + 1 = 5, while two at the end of a quoted word
  // become 2 * 2 = 4, as the closing quote needs no escape.
  static const std::vector<QuotingCase> cases{
      {"plain word as it is", L"whoami", L"whoami"},
      {"empty word", L"", L"\"\""},
      {"space", L"a b", L"\"a b\""},
      {"tab", L"a\tb", L"\"a\tb\""},
      {"newline", L"a\nb", L"\"a\nb\""},
      {"vertical tab", L"a\vb", L"\"a\vb\""},
      {"quote", L"a\"b", L"\"a\\\"b\""},
      {"backslash alone stays literal", L"C:\\dir\\file", L"C:\\dir\\file"},
      {"backslash before a quote", L"a\\\"b", L"\"a\\\\\\\"b\""},
      {"two backslashes before a quote", L"a\\\\\"b", L"\"a\\\\\\\\\\\"b\""},
      {"trailing backslash in quotes", L"a b\\", L"\"a b\\\\\""},
      {"trailing backslashes in quotes", L"a b\\\\", L"\"a b\\\\\\\\\""},
      {"backslash inside quotes stays", L"a\\b c", L"\"a\\b c\""},
      {"UNC folder with a space", L"\\\\srv\\my share\\", L"\"\\\\srv\\my share\\\\\""},
      {"lone surrogate kept", std::wstring(1, wchar_t(0xD800)), std::wstring(1, wchar_t(0xD800))},
      {"non-ASCII", L"Jos\u00e9 \u0416", L"\"Jos\u00e9 \u0416\""},
  };
  return cases;
}

TEST(QuotedArgument, EachWordIsQuotedOnlyAsItNeeds) {
  for (const QuotingCase& c : quoting_cases()) {
    // Starts with text already in the line, to show that the function appends and leaves what was
    // there alone.
    std::wstring line = L"prefix ";
    platform::append_quoted_argument(line, c.word);
    EXPECT_EQ(line, L"prefix " + c.quoted) << c.name;
  }
}

TEST(QuotedCommandLine, JoinsTheQuotedWordsWithSingleSpaces) {
  EXPECT_EQ(platform::quoted_command_line({}), L"");
  EXPECT_EQ(platform::quoted_command_line({L"C:\\p\\kelo.exe", L"", L"x y", L"z"}),
            L"C:\\p\\kelo.exe \"\" \"x y\" z");
}

#ifdef _WIN32
// What the child itself reads back: every word, in order, unchanged.
TEST(QuotedCommandLine, TheSystemSplitsItBackIntoTheSameWords) {
  // A program name comes first because CommandLineToArgvW reads the first word by simpler rules,
  // without backslash escapes; the table's words belong after it.
  std::vector<std::wstring> words{L"C:\\p\\kelo.exe"};
  for (const QuotingCase& c : quoting_cases()) words.push_back(c.word);
  const std::wstring line = platform::quoted_command_line(words);
  int count = 0;
  wchar_t** split = ::CommandLineToArgvW(line.c_str(), &count);
  ASSERT_NE(split, nullptr);
  // Copies the words out before the block that holds them is freed.
  std::vector<std::wstring> read_back(split, split + count);
  ::LocalFree(split);
  EXPECT_EQ(read_back, words);
}
#endif

}  // namespace
