#include "handoff/path_equality.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace handoff {
namespace {

std::wstring Widen(std::string_view ascii) { return std::wstring(ascii.begin(), ascii.end()); }

static const struct {
  PathStyle style;
  const char* a;
  const char* b;
  bool equal;
} kPathCases[] = {
    // POSIX
    {PathStyle::kPosix, "/a/b", "/a/b", true},
    {PathStyle::kPosix, "/a//b", "/a/b", true},
    {PathStyle::kPosix, "/a/b/", "/a/b", true},
    {PathStyle::kPosix, "/a/./b/.", "/a/b", true},
    {PathStyle::kPosix, "/", "//", true},
    {PathStyle::kPosix, "./a", "a", false},  // a leading "." counts
    {PathStyle::kPosix, "./a", ".//a/", true},
    {PathStyle::kPosix, "/a/../b", "/b", false},  // ".." is not resolved
    {PathStyle::kPosix, "/a/b", "/a/B", false},
    {PathStyle::kPosix, "a/b", "/a/b", false},
    {PathStyle::kPosix, "/a/b", "/a/b/c", false},
    {PathStyle::kPosix, "/a\\b", "/a/b", false},  // backslash is an ordinary byte
    {PathStyle::kPosix, "C:/a", "c:/a", false},   // no drive letters on POSIX
    {PathStyle::kPosix, "", ".", false},
    // Windows: separators
    {PathStyle::kWindows, "C:\\a\\b", "C:/a/b", true},
    {PathStyle::kWindows, "C:\\a\\\\b\\", "C:/a/b", true},
    {PathStyle::kWindows, "C:\\a\\.\\b", "C:\\a\\b", true},
    {PathStyle::kWindows, "/a", "\\a", true},
    {PathStyle::kWindows, ".\\a", "a", false},
    {PathStyle::kWindows, "C:\\a\\..\\b", "C:\\b", false},
    // Windows: drive letters and case
    {PathStyle::kWindows, "c:\\a", "C:\\a", true},
    {PathStyle::kWindows, "c:", "C:", true},
    {PathStyle::kWindows, "C:\\A", "C:\\a", false},
    {PathStyle::kWindows, "C:\\a", "D:\\a", false},
    {PathStyle::kWindows, "C:a", "C:\\a", false},  // drive-relative vs rooted
    {PathStyle::kWindows, "C:\\a", "\\a", false},
    // Windows: shares and device paths (these imply a root)
    {PathStyle::kWindows, "\\\\server\\share\\x", "//server/share/x", true},
    {PathStyle::kWindows, "\\\\server\\share", "\\\\server\\share\\", true},
    {PathStyle::kWindows, "\\\\Server\\share\\x", "\\\\server\\share\\x", false},
    {PathStyle::kWindows, "\\\\server\\x\\y", "\\\\server\\x\\y\\..", false},
    {PathStyle::kWindows, "\\\\.\\pipe\\x", "//./pipe/x", true},
    // Windows: verbatim paths are taken literally except for the drive letter
    {PathStyle::kWindows, "\\\\?\\C:\\a", "\\\\?\\c:\\a", true},
    {PathStyle::kWindows, "\\\\?\\C:\\a\\\\b\\", "\\\\?\\C:\\a\\b", true},
    {PathStyle::kWindows, "\\\\?\\C:\\a/b", "\\\\?\\C:\\a\\b", false},
    {PathStyle::kWindows, "\\\\?\\C:\\a\\.\\b", "\\\\?\\C:\\a\\b", false},
    {PathStyle::kWindows, "\\\\?\\C:\\a", "C:\\a", false},
    {PathStyle::kWindows, "\\\\?\\UNC\\srv\\sh\\x", "\\\\?\\UNC\\srv\\sh\\x\\", true},
    {PathStyle::kWindows, "\\\\?\\UNC\\srv\\sh\\x", "\\\\srv\\sh\\x", false},
};

TEST(PathsEqual, Table) {
  for (const auto& c : kPathCases) {
    SCOPED_TRACE(testing::Message() << (c.style == PathStyle::kPosix ? "posix" : "windows") << " '"
                                    << c.a << "' vs '" << c.b << "'");
    EXPECT_EQ(paths_equal(c.a, c.b, c.style), c.equal);
    EXPECT_EQ(paths_equal(c.b, c.a, c.style), c.equal) << "not symmetric";
    // Wide strings (the native form on Windows) follow the same rules.
    EXPECT_EQ(paths_equal(Widen(c.a), Widen(c.b), c.style), c.equal) << "wide";
  }
}

TEST(PathsEqual, NamesCompareByteForByte) {
  // Names that differ only in bytes a case-folding or Unicode-normalising
  // comparison would merge must stay different.
  EXPECT_FALSE(paths_equal("/caf\xc3\xa9", "/cafe\xcc\x81", PathStyle::kPosix));
  EXPECT_FALSE(paths_equal("C:\\\xc3\x89", "C:\\\xc3\xa9", PathStyle::kWindows));
  EXPECT_TRUE(
      paths_equal(std::string_view("/a\0b", 4), std::string_view("/a\0b/", 5), PathStyle::kPosix));
  EXPECT_FALSE(
      paths_equal(std::string_view("/a\0b", 4), std::string_view("/a\0c", 4), PathStyle::kPosix));
}

}  // namespace
}  // namespace handoff
