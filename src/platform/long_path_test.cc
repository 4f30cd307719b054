/*
 * Holds the path conversion to literal results, with one set of cases built on Windows and another
 * elsewhere.
 */
#include "platform/long_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

#ifdef _WIN32

struct LongPathCase {
  const char* name;
  std::wstring given;
  std::wstring expected;
};

TEST(ExtendedLengthPath, TakesTheFormNoLimitAppliesTo) {
  const std::vector<LongPathCase> cases{
      {"drive path", L"C:\\a\\b", L"\\\\?\\C:\\a\\b"},
      {"forward slashes", L"C:/a/b", L"\\\\?\\C:\\a\\b"},
      {"dots resolved", L"C:\\a\\.\\b\\..\\c", L"\\\\?\\C:\\a\\c"},
      {"UNC path", L"\\\\srv\\share\\x", L"\\\\?\\UNC\\srv\\share\\x"},
      {"already extended", L"\\\\?\\C:\\a\\.\\b", L"\\\\?\\C:\\a\\.\\b"},
      {"device form", L"\\\\.\\pipe\\x", L"\\\\.\\pipe\\x"},
  };
  for (const LongPathCase& c : cases) {
    // Native strings are compared because fs::path equality goes by elements and would take a
    // forward slash for a backslash.
    EXPECT_EQ(platform::extended_length_path(fs::path(c.given)).native(), c.expected) << c.name;
  }
}

TEST(ExtendedLengthPath, ARelativePathIsMadeAbsolute) {
  const fs::path current = fs::current_path();
  EXPECT_EQ(platform::extended_length_path(fs::path(L"rel\\x")).native(),
            L"\\\\?\\" + (current / L"rel" / L"x").native());
}

TEST(ExtendedLengthPath, APathLongerThanTheOldLimitIsWhole) {
  // The length comes to 2 + 40 * 7 + 70 digits = 352, more than the MAX_PATH buffer tried first,
  // so the retry with a larger buffer runs too.
  std::wstring path = L"C:";
  for (int i = 0; i < 40; ++i) path += L"\\folder" + std::to_wstring(i);
  ASSERT_GT(path.size(), 260u);
  EXPECT_EQ(platform::extended_length_path(fs::path(path)).native(), L"\\\\?\\" + path);
}

#else

TEST(ExtendedLengthPath, EveryPosixPathIsTakenAsItIs) {
  // NUL and a trailing dot mean something special on Windows; here they are ordinary names.
  for (const char* given : {"/a/b", "rel/x", "/a/./b/../c", "", "NUL", "dot."}) {
    EXPECT_EQ(platform::extended_length_path(fs::path(given)), fs::path(given)) << given;
  }
}

#endif

}  // namespace
