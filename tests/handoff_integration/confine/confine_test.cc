// Tool runs confined to their sandboxes, through the same start as the
// driver's: confine_run() on a request, then run_process(). The program is
// the system's shell, so each row is one write a tool may try.
#include "confine/confine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <variant>

#include "confine/confined_run.h"
#include "events/case_events.h"
#include "options/suite_options.h"
#include "platform/utf8_path.h"
#include "test_support/read_file.h"
#include "test_support/scratch_folder.h"

namespace suite {
namespace {

namespace fs = std::filesystem;

// A case with a home and an install folder made as its sandboxes, and a
// folder beside them that is no sandbox of it.
class ConfineTest : public testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = confinement_unavailable(); !why.empty()) GTEST_SKIP() << why;
    announce_sandbox_made(home_.path());
    announce_sandbox_made(install_.path());
  }

  // `script` run by /bin/sh as a tool run of the case, HOME its home, INSTALL
  // and OUTSIDE naming the other two folders.
  ToolRun run(const std::string& script) const {
    ProcessRequest request;
    request.program = "/bin/sh";
    request.args = {"-c", script};
    request.env_overrides = {{"HOME", platform::utf8_text(home_.path())},
                             {"INSTALL", platform::utf8_text(install_.path())},
                             {"OUTSIDE", platform::utf8_text(outside_.path())}};
    confine_run(request);
    RunOutcome outcome = run_process(request);
    if (const auto* error = std::get_if<StartError>(&outcome)) {
      ADD_FAILURE() << "did not start: " << error->description;
      return {};
    }
    return std::get<ToolRun>(std::move(outcome));
  }

  const CaseScope scope_{"ConfineTest", "case"};
  const test_support::ScratchFolder home_{"kelo_confine_home_"};
  const test_support::ScratchFolder install_{"kelo_confine_install_"};
  const test_support::ScratchFolder outside_{"kelo_confine_outside_"};
};

// Each write a run may try: inside its sandboxes and to the harmless
// devices it goes through, by it and by its children, through every kind of
// change; anywhere else it fails with the permission error, in the tool,
// and leaves nothing.
TEST_F(ConfineTest, WritesGoThroughOnlyInsideTheSandboxes) {
  const fs::path outside = outside_.path();
  fs::create_directory(outside / "old");
  const struct {
    const char* script;
    bool allowed;
  } rows[] = {
      {"echo x > \"$HOME/file\" && echo y >> \"$HOME/file\"", true},
      {"mkdir -p \"$HOME/.zib/keloery/a\" && echo m > \"$HOME/.zib/keloery/a/1.msg\"", true},
      {"echo x > \"$INSTALL/file\" && mv \"$INSTALL/file\" \"$HOME/moved\"", true},
      {"mkdir \"$HOME/flat\" && mv \"$HOME/flat\" \"$INSTALL/nested\" && rmdir \"$INSTALL/nested\"",
       true},
      {"ln -s /etc/hostname \"$HOME/link\" && echo h > \"$HOME/h\" && ln \"$HOME/h\" "
       "\"$INSTALL/h\"",
       true},
      {"mkfifo \"$HOME/fifo\" && rm \"$HOME/fifo\"", true},
      {"echo x > /dev/null && echo x >> /dev/null && echo x > /dev/zero", true},
      {"echo to-stdout > /dev/stdout && echo to-stderr > /dev/stderr", true},
      {"sh -c 'echo child > \"$HOME/child\"'", true},
      {"echo x > \"$OUTSIDE/new\"", false},
      {"echo x >> \"$OUTSIDE/old/../appended\"", false},
      {"mkdir \"$OUTSIDE/dir\"", false},
      {"rmdir \"$OUTSIDE/old\"", false},
      {"ln -s /etc \"$OUTSIDE/link\"", false},
      {"echo x > \"$HOME/file2\" && mv \"$HOME/file2\" \"$OUTSIDE/moved\"", false},
      {"ln -s \"$OUTSIDE\" \"$HOME/to-outside\" && echo x > \"$HOME/to-outside/through-link\"",
       false},
      {"sh -c 'echo child > \"$OUTSIDE/child\"'", false},
  };
  for (const auto& row : rows) {
    const ToolRun result = run(row.script);
    const bool denied = result.stderr_bytes.find("Permission denied") != std::string::npos;
    EXPECT_EQ(result.exit_code == 0, row.allowed) << row.script << "\n" << result.stderr_bytes;
    EXPECT_EQ(denied, !row.allowed) << row.script << "\n" << result.stderr_bytes;
  }
  EXPECT_EQ(test_support::read_file(home_.path() / "file"), "x\ny\n");
  EXPECT_EQ(test_support::read_file(home_.path() / "child"), "child\n");
  EXPECT_EQ(run("echo a > /dev/stdout").stdout_bytes, "a\n");
  std::vector<std::string> left;
  for (const fs::directory_entry& entry : fs::directory_iterator(outside)) {
    left.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(left, std::vector<std::string>{"old"});
}

// A sandbox the case no longer holds is no longer the run's to write.
TEST_F(ConfineTest, ASandboxGoneIsNoLongerWritable) {
  announce_sandbox_gone(install_.path());
  const ToolRun late = run("echo x > \"$INSTALL/late\"");
  EXPECT_NE(late.stderr_bytes.find("Permission denied"), std::string::npos) << late.stderr_bytes;
  EXPECT_FALSE(fs::exists(install_.path() / "late"));
}

// The process the case waits for is the program itself, as a direct start
// gives it: the wrapper is gone by exec.
TEST_F(ConfineTest, TheRunIsTheProgramsOwnProcess) {
  std::error_code error;
  const fs::path shell = fs::canonical("/bin/sh", error);
  ASSERT_FALSE(error) << error.message();
  const ToolRun result = run("readlink /proc/$$/exe; tr '\\0' ' ' < /proc/$$/cmdline");
  EXPECT_EQ(result.stdout_bytes, platform::utf8_text(shell) + "\n/bin/sh -c " +
                                     "readlink /proc/$$/exe; tr '\\0' ' ' < /proc/$$/cmdline ");
}

// A program that cannot be started fails to start, as it does unconfined,
// not as a run of the wrapper.
TEST_F(ConfineTest, AProgramThatCannotStartStillFailsToStart) {
  ProcessRequest request;
  request.program = outside_.path() / "no-such-tool";
  confine_run(request);
  EXPECT_EQ(request.program, outside_.path() / "no-such-tool");
  EXPECT_TRUE(std::holds_alternative<StartError>(run_process(request)));
}

// KELO_SUITE_CONFINE=0 lets the same write through, and the suite says so.
TEST_F(ConfineTest, TurnedOffTheWriteGoesThroughAndIsSaid) {
  SuiteOptions options;
  options.confine_tool_runs = false;
  const ScopedSuiteOptions scoped(options);
  EXPECT_FALSE(tool_runs_confined());
  const ToolRun result = run("echo x > \"$OUTSIDE/new\"");
  EXPECT_EQ(result.exit_code, 0) << result.stderr_bytes;
  EXPECT_EQ(test_support::read_file(outside_.path() / "new"), "x\n");
  EXPECT_EQ(confinement_notice(),
            "tool runs are not confined (KELO_SUITE_CONFINE=0): a tool may write anywhere its "
            "user can\n");
}

TEST_F(ConfineTest, ConfinedTheSuiteSaysNothingAtStart) {
  EXPECT_TRUE(tool_runs_confined());
  EXPECT_EQ(confinement_notice(), "");
}

}  // namespace
}  // namespace suite
