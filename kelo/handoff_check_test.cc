/*
 * Runs decide_handoff against real files in a temporary directory: a running copy in bin, a newer
 * one in install, and a manifest under home. Most cases are rows of a table, and decide_rows
 * writes the manifest for each row, then asks for a decision with the guard unset and set. The
 * remaining tests cover what a row cannot express: a linked directory, an unknown home and a
 * renamed executable.
 */
#include "kelo/handoff_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "kelo/test_util.h"

namespace kelo {
namespace {

namespace fs = std::filesystem;
using testing::kNoLinks;
using testing::make_directory_link;
using testing::TempDir;
using testing::write_file;

// The nested braces build an object whose "zib@plexar" key holds an array with one object in it,
// the shape that the truncated row in the table breaks off from.
std::string manifest_for(const std::string& install_path) {
  nlohmann::json manifest = {
      {"version", 2},
      {"plugins", {{"zib@plexar", {{{"installPath", install_path}, {"scope", "user"}}}}}}};
  return manifest.dump();
}

// What the manifest holds in each row: a text, a directory under the temp
// directory (written absolute), or a path written as it is.
enum class Manifest { kMissing, kText, kInstallPath, kRelativeInstallPath };

struct Row {
  const char* name;
  Manifest manifest;
  std::string value;      // the text, or the install directory under the temp dir
  bool know_self = true;  // whether the running executable is known
  bool expect_target = false;
};

class DecideHandoff : public ::testing::Test {
 protected:
  void SetUp() override {
    write_file(self(), "this copy");
    write_file(temp_.path() / "install" / "kelo", "newer copy");
    fs::create_directories(temp_.path() / "empty");
    fs::create_directories(home() / ".claude" / "plugins");
    // Creating links can fail on some systems, so the result is kept and the link test skips
    // itself instead of failing.
    links_ = make_directory_link(temp_.path() / "bin", temp_.path() / "bin_link");
  }
  fs::path home() const { return temp_.path() / "home"; }
  fs::path self() const { return temp_.path() / "bin" / "kelo"; }
  const fs::path& root() const { return temp_.path(); }
  void decide_rows(const std::vector<Row>& rows);
  bool links_ = false;

 private:
  TempDir temp_;
};

// Several rows point at files that do exist, so that a single check decides them: "bin" passes the
// existence test and is refused only as the same file. The empty path is written as it is, because
// joined to root() it would turn into an absolute one.
TEST_F(DecideHandoff, Table) {
  const Row rows[] = {
      {"manifest missing", Manifest::kMissing, ""},
      {"manifest malformed", Manifest::kText, "NOT JSON"},
      {"manifest truncated", Manifest::kText, R"({"plugins":{"zib@plexar":[{"installPath":)"},
      {"foreign plugin only", Manifest::kText,
       R"({"version":2,"plugins":{"other@mp":[{"installPath":"/x"}]}})"},
      {"install dir empty", Manifest::kInstallPath, "empty"},
      {"install dir does not exist", Manifest::kInstallPath, "nowhere"},
      {"install dir holds this very file", Manifest::kInstallPath, "bin"},
      {"install dir holds another copy", Manifest::kInstallPath, "install", true, true},
      {"relative install path", Manifest::kRelativeInstallPath,
       fs::relative(root() / "install").string()},
      {"empty install path", Manifest::kRelativeInstallPath, ""},
      {"running executable unknown", Manifest::kInstallPath, "install", false},
  };
  decide_rows({std::begin(rows), std::end(rows)});
}

// bin_link/kelo and bin/kelo differ as text but are one file, so comparing the paths as strings
// would report a target here.
TEST_F(DecideHandoff, InstallDirLinkingToThisFilesDirIsThisFile) {
  if (!links_) GTEST_SKIP() << kNoLinks;
  decide_rows({{"install dir links to this file's dir", Manifest::kInstallPath, "bin_link"}});
}

void DecideHandoff::decide_rows(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const fs::path manifest = manifest_path(home());
    // Clears the manifest of the previous row, or kMissing would read a stale one. Removing a file
    // that is not there is no error.
    fs::remove(manifest);
    switch (row.manifest) {
      case Manifest::kMissing:
        break;
      case Manifest::kText:
        write_file(manifest, row.value);
        break;
      case Manifest::kInstallPath:
        write_file(manifest, manifest_for((root() / row.value).string()));
        break;
      case Manifest::kRelativeInstallPath:
        write_file(manifest, manifest_for(row.value));
        break;
    }
    const std::optional<fs::path> self_path =
        row.know_self ? std::optional<fs::path>(self()) : std::nullopt;
    for (const bool guard : {false, true}) {
      SCOPED_TRACE(guard ? "guard set" : "guard unset");
      const HandoffDecision decision = decide_handoff(home(), self_path, guard);
      if (row.expect_target) {
        // The expected path is fixed, so a row that expects a target must use "install" as its
        // directory.
        EXPECT_EQ(decision.target, std::optional(root() / "install" / "kelo"));
      } else {
        EXPECT_EQ(decision.target, std::nullopt);
      }
      // The guard affects the action only; the target expected above is the same in both rounds.
      const bool forward = row.expect_target && !guard;
      EXPECT_EQ(decision.action == HandoffAction::kForward, forward);
    }
  }
}

TEST_F(DecideHandoff, UnknownHomeMeansNoHandoff) {
  write_file(manifest_path(home()), manifest_for((root() / "install").string()));
  // Shows that this setup does forward, so the missing home alone explains the opposite result
  // below.
  EXPECT_EQ(decide_handoff(home(), self(), false).action, HandoffAction::kForward);
  const HandoffDecision decision = decide_handoff(std::nullopt, self(), false);
  EXPECT_EQ(decision.target, std::nullopt);
  EXPECT_EQ(decision.action, HandoffAction::kRunHere);
}

TEST_F(DecideHandoff, TargetTakesTheRunningFileName) {
  // A copy installed under the running file's own name is found even when
  // that name is not "kelo".
  write_file(root() / "bin" / "kelo-old", "renamed copy");
  write_file(root() / "install" / "kelo-old", "newer copy");
  write_file(manifest_path(home()), manifest_for((root() / "install").string()));
  // The guard is set, yet the target must still be reported. install/kelo exists too, so a lookup
  // by a fixed name would return the wrong file.
  EXPECT_EQ(decide_handoff(home(), root() / "bin" / "kelo-old", true).target,
            std::optional(root() / "install" / "kelo-old"));
}

}  // namespace
}  // namespace kelo
