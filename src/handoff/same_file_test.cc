#include <gtest/gtest.h>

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

void Touch(const fs::path& path) { std::ofstream(path) << "x"; }

class IsSameFile : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root() / "dir" / "sub");
    Touch(root() / "dir" / "file");
    Touch(root() / "dir" / "other");
    fs::create_symlink(root() / "dir" / "file", root() / "file_link");
    fs::create_directory_symlink(root() / "dir", root() / "dir_link");
    fs::create_symlink(root() / "missing", root() / "dangling");
    fs::create_hard_link(root() / "dir" / "file", root() / "hard");
  }
  const fs::path& root() const { return temp_.path(); }

 private:
  TempDir temp_;
};

TEST_F(IsSameFile, Table) {
  const fs::path file = root() / "dir" / "file";
  const struct {
    const char* name;
    fs::path a;
    fs::path b;
    bool same;
  } cases[] = {
      {"identical", file, file, true},
      {"relative and absolute", fs::relative(file), file, true},
      {"through ..", root() / "dir" / "sub" / ".." / "file", file, true},
      {"through a file link", root() / "file_link", file, true},
      {"through a directory link", root() / "dir_link" / "file", file, true},
      {"a directory and its link", root() / "dir_link", root() / "dir", true},
      {"existing and missing", file, root() / "dir" / "absent", false},
      {"missing and existing", root() / "dir" / "absent", file, false},
      {"two different files", file, root() / "dir" / "other", false},
      {"dangling link and its missing target", root() / "dangling", root() / "missing", false},
      // Identity is the canonical path alone: a second hard link is a
      // different path to the system's path resolution.
      {"hard link", root() / "hard", file, false},
      {"missing, equal lexically", root() / "nope" / "x" / "", root() / "nope//x", true},
      {"missing, differ only by ..", root() / "nope" / ".." / "x", root() / "x", false},
      {"empty paths", fs::path(), fs::path(), true},
      {"empty and existing", fs::path(), file, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << ": '" << c.a << "' vs '" << c.b << "'");
    EXPECT_EQ(is_same_file(c.a, c.b), c.same);
  }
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
