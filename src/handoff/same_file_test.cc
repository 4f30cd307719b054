#include <gtest/gtest.h>

#include <cwctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "handoff/handoff.h"
#include "handoff/same_file_internal.h"

namespace handoff {
namespace {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    std::random_device entropy;
    for (int attempt = 0; attempt < 100; ++attempt) {
      const fs::path candidate =
          fs::temp_directory_path() / ("handoff_test." + std::to_string(entropy()));
      if (fs::create_directory(candidate)) {
        path_ = candidate;
        return;
      }
    }
    throw std::runtime_error("cannot create a temporary directory");
  }
  ~TempDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

void Touch(const fs::path& path) { std::ofstream(path, std::ios::binary) << "x"; }

// Whether the link was made and reads back as one: MinGW's library has no
// create_symlink, and under Wine CreateSymbolicLinkW reports success without
// making a link.
bool MakeLink(const fs::path& target, const fs::path& link, bool directory) {
  std::error_code error;
  if (directory) {
    fs::create_directory_symlink(target, link, error);
  } else {
    fs::create_symlink(target, link, error);
  }
  return !error && fs::is_symlink(fs::symlink_status(link, error));
}

struct Row {
  const char* name;
  fs::path a;
  fs::path b;
  bool same;
};

void ExpectRows(const std::vector<Row>& rows) {
  for (const Row& c : rows) {
    SCOPED_TRACE(testing::Message() << c.name << ": '" << c.a << "' vs '" << c.b << "'");
    EXPECT_EQ(is_same_file(c.a, c.b), c.same);
  }
}

class IsSameFile : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root() / "dir" / "sub");
    Touch(root() / "dir" / "file");
    Touch(root() / "dir" / "other");
    fs::create_hard_link(root() / "dir" / "file", root() / "hard");
    links_ = MakeLink(root() / "dir" / "file", root() / "file_link", false) &&
             MakeLink(root() / "dir", root() / "dir_link", true) &&
             MakeLink(root() / "missing", root() / "dangling", false);
  }
  const fs::path& root() const { return temp_.path(); }
  bool links_ = false;

 private:
  TempDir temp_;
};

TEST_F(IsSameFile, Table) {
  const fs::path file = root() / "dir" / "file";
  // Relative to the temporary folder: on Windows the build folder and the
  // temporary folder may lie on different drives, where no relative path
  // leads from one to the other.
  const fs::path previous = fs::current_path();
  fs::current_path(root());
  const bool relative_same = is_same_file(fs::path("dir") / "file", file);
  fs::current_path(previous);
  EXPECT_TRUE(relative_same) << "relative and absolute";
  ExpectRows({
      {"identical", file, file, true},
      {"through ..", root() / "dir" / "sub" / ".." / "file", file, true},
      {"existing and missing", file, root() / "dir" / "absent", false},
      {"missing and existing", root() / "dir" / "absent", file, false},
      {"two different files", file, root() / "dir" / "other", false},
      // Identity is the canonical path alone: a second hard link is a
      // different path to the system's path resolution.
      {"hard link", root() / "hard", file, false},
      {"missing, equal lexically", root() / "nope" / "x" / "", root() / "nope//x", true},
      {"missing, differ only by ..", root() / "nope" / ".." / "x", root() / "x", false},
      {"empty paths", fs::path(), fs::path(), true},
      {"empty and existing", fs::path(), file, false},
  });
}

#ifdef _WIN32
// The Windows rules: either separator and runs of them, drive letters in
// either case, names in either case and the "\\?\" form all name one file,
// the last two through the handle's final path.
TEST_F(IsSameFile, WindowsForms) {
  const fs::path file = root() / "dir" / "file";
  std::wstring lower_drive = file.native();
  lower_drive[0] = static_cast<wchar_t>(std::towlower(lower_drive[0]));
  std::wstring upper_names = file.native();
  for (wchar_t& c : upper_names) c = static_cast<wchar_t>(std::towupper(c));
  ASSERT_EQ(file.native()[1], L':') << file;
  ExpectRows({
      {"forward slashes", fs::path(file.generic_wstring()), file, true},
      {"runs of mixed separators", fs::path(root().native() + L"\\/dir//\\file"), file, true},
      {"drive letter case", fs::path(lower_drive), file, true},
      {"names in another case", fs::path(upper_names), file, true},
      {"long form", fs::path(L"\\\\?\\" + file.native()), file, true},
      {"long form of another file", fs::path(L"\\\\?\\" + (root() / "dir" / "other").native()),
       file, false},
  });
}
#endif

TEST_F(IsSameFile, ThroughLinks) {
  if (!links_) GTEST_SKIP() << "links cannot be made here";
  const fs::path file = root() / "dir" / "file";
  ExpectRows({
      {"through a file link", root() / "file_link", file, true},
      {"through a directory link", root() / "dir_link" / "file", file, true},
      {"a directory and its link", root() / "dir_link", root() / "dir", true},
      {"dangling link and its missing target", root() / "dangling", root() / "missing", false},
  });
}

// Records which paths the canonicaliser was asked about.
std::vector<fs::path> g_asked;

std::optional<fs::path> FailingCanonical(const fs::path& path) noexcept {
  g_asked.push_back(path);
  return std::nullopt;
}

std::optional<fs::path> ConstantCanonical(const fs::path& path) noexcept {
  g_asked.push_back(path);
  return fs::path("/same");
}

TEST(SameFileWith, CanonicalisesBothEvenAfterAFailure) {
  g_asked.clear();
  EXPECT_FALSE(internal::same_file_with("/a", "/b", &FailingCanonical));
  EXPECT_EQ(g_asked, (std::vector<fs::path>{"/a", "/b"}));
}

TEST(SameFileWith, LexicalEqualityNeedsNoCanonicalisation) {
  g_asked.clear();
  EXPECT_TRUE(internal::same_file_with("/a//b/", "/a/b", &FailingCanonical));
  EXPECT_TRUE(g_asked.empty());
}

TEST(SameFileWith, EqualCanonicalPathsMeanSameFile) {
  g_asked.clear();
  EXPECT_TRUE(internal::same_file_with("/a", "/b", &ConstantCanonical));
  EXPECT_EQ(g_asked.size(), 2u);
}

}  // namespace
}  // namespace handoff
