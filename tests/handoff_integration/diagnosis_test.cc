// What the failures say a case set up, and the listing of what a run left.
// kelo_bin() is driver_probe in this test program.
#include "diagnosis.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "file_steps.h"
#include "fixtures.h"
#include "perch_fixtures.h"
#include "process/subprocess.h"
#include "text/text.h"

namespace suite {
namespace {

TEST(DiagnosisTest, SetupNamesTheRunAndOnlyTheCasesOwnVariables) {
  const TempDir home = TempDir::create();
  ToolCommand guarded = tool_command(home.path());
  // Neither name is among the sandbox's variables that CaseSetup::run() filters out, so both are
  // kept, in the order they were set here.
  guarded.arg("poll").arg("w1").env("KELO_UNDER_WRAPPER", "1").env("ZIB_TRAMPOLINE_GUARD", "1");
  // The limit is held in milliseconds and printed as whole seconds: 20000 / 1000 gives "limit 20
  // s".
  guarded.timeout(std::chrono::seconds(20));
  ToolCommand plain = tool_command(home.path());
  plain.arg("list");
  CaseSetup setup;
  // add() keeps the raw escape byte; text() escapes it through printable_line, so it reaches the
  // message as the four characters \x1b.
  setup.add("first\x1b[2J").run(guarded).run(plain);
  EXPECT_EQ(setup.text(),
            "\nthe case set up:\n  - first\\x1b[2J"
            "\n  - the run: kelo poll w1, with KELO_UNDER_WRAPPER=1, ZIB_TRAMPOLINE_GUARD=1 set, "
            "limit 20 s"
            "\n  - the run: kelo list, no variable set beyond the sandbox's");
}

TEST(DiagnosisTest, FixturesSayWhatTheyPlanted) {
  const TempDir home = make_sandbox_home(std::nullopt);
  const TempDir install = TempDir::create();
  const std::filesystem::path copy = copy_tool_into(install.path());
  const std::string manifest = path_text(manifest_path(home.path()));
  EXPECT_EQ(pending_handoff_text(home.path(), copy),
            "a pending handoff: plugin manifest " + manifest + " naming install folder " +
                path_text(install.path()) + " for zib@plexar, which holds a copy of the tool, " +
                path_text(copy));
  EXPECT_EQ(no_manifest_text(home.path()), "no plugin manifest (" + manifest + " absent)");
  // The expected text below holds this process's own pid, so the perch has to be written from the
  // test process itself, not from a child.
  write_listener_perch(home.path(), "p1");
  EXPECT_EQ(listener_perch_text(home.path(), "p1"),
            "a listener perch for 'p1' at " + path_text(perch_path(home.path(), "p1")) +
                ", its info.json naming pid " + std::to_string(current_process_id()) +
                " (this suite's own process, alive while the case runs), under ZIB_HOME=" +
                path_text(home.path() / ".zib"));
}

TEST(DiagnosisTest, TreeListingShowsWhatIsThereInNameOrder) {
  const TempDir root = TempDir::create();
  // is_directory() is asked with an error code, so an absent root gives this text instead of an
  // exception.
  EXPECT_EQ(tree_listing(root.path() / "absent"), "(missing)");
  EXPECT_EQ(tree_listing(root.path()), "(empty)");
  create_dirs_or_fail(root.path() / "b" / "inbox");
  write_file_or_fail(root.path() / "b" / "ready", "");
  write_file_or_fail(root.path() / "a.json", "{}");
  // Folders get their '/' before the sort, so "b/" is a prefix of its contents and comes ahead of
  // them; then "b/inbox/" precedes "b/ready" by 'i' < 'r'.
  EXPECT_EQ(tree_listing(root.path()), "a.json, b/, b/inbox/, b/ready");
  // The cut comes after the sort, so the first two names stay whatever order the disk gives; 4
  // entries > 2 adds the marker, while a limit of 4 would not.
  EXPECT_EQ(tree_listing(root.path(), 2), "a.json, b/, ... (more not listed)");
}

}  // namespace
}  // namespace suite
