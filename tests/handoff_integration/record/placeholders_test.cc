// Which occurrences of a sandbox path become a name, and which must not.
#include "record/placeholders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "case_end/temp_dir.h"

namespace suite {
namespace {

PathPlaceholders suite_like() {
  PathPlaceholders p;
  p.add("/tmp", "{tmp}");
  p.add("/tmp/kelo-suite-0123456789abcdef", "{home}");
  p.add("/tmp/kelo-suite-fedcba9876543210", "{install}");
  p.add("/opt/build/kelo", "{tool-dir}");
  p.add("/opt/build/kelo/kelo", "{tool}");
  return p;
}

struct Row {
  const char* text;
  const char* expected;
};

TEST(PlaceholdersTest, WritesEachPathAsItsName) {
  const Row rows[] = {
      {"HANDOFF: trampoline -> /tmp/kelo-suite-fedcba9876543210/kelo\n",
       "HANDOFF: trampoline -> {install}/kelo\n"},
      {"ZIB_HOME=/tmp/kelo-suite-0123456789abcdef/.zib", "ZIB_HOME={home}/.zib"},
      // The longest path wins: the tool inside its folder inside nothing else.
      {R"({"KELO":"/opt/build/kelo/kelo","dir":"/opt/build/kelo"})",
       R"({"KELO":"{tool}","dir":"{tool-dir}"})"},
      {"/tmp/other and /tmp", "{tmp}/other and {tmp}"},
      // Other separator styles, and backslashes doubled inside JSON text.
      {R"(\tmp\kelo-suite-0123456789abcdef\.zib)", R"({home}\.zib)"},
      {R"({"installPath":"\\tmp\\kelo-suite-fedcba9876543210"})", R"({"installPath":"{install}"})"},
      // Not a match where the text goes on with a name, or starts inside one.
      {"/tmpfiles /var/tmp /tmp.d /tmp/kelo-suite-0123456789abcdefX",
       "/tmpfiles /var/tmp /tmp.d {tmp}/kelo-suite-0123456789abcdefX"},
      {"no path at all", "no path at all"},
      {"", ""},
  };
  const PathPlaceholders p = suite_like();
  for (const Row& row : rows) {
    EXPECT_EQ(p.apply(row.text), row.expected) << row.text;
  }
}

TEST(PlaceholdersTest, IgnoresARootAndATrailingSeparator) {
  PathPlaceholders p;
  p.add("/", "{root}");
  p.add("/srv/home/", "{home}");
  EXPECT_EQ(p.apply("/srv/home/x /srv/home"), "{home}/x {home}");
  EXPECT_EQ(p.apply("/etc/passwd"), "/etc/passwd");
}

#ifndef _WIN32
// A tool that resolves links prints the resolved form of the path.
TEST(PlaceholdersTest, WritesTheResolvedFormOfALinkedPathToo) {
  const TempDir dir = TempDir::create();
  const std::filesystem::path real = dir.path() / "real";
  std::filesystem::create_directory(real);
  std::filesystem::create_directory_symlink(real, dir.path() / "link");
  PathPlaceholders p;
  p.add(dir.path() / "link", "{home}");
  EXPECT_EQ(p.apply((real / "x").string()), "{home}/x");
  EXPECT_EQ(p.apply((dir.path() / "link" / "x").string()), "{home}/x");
}
#endif

}  // namespace
}  // namespace suite
