// What a Windows child gets: the environment block (what this process
// inherited passes through code unit for code unit, also where it is not
// valid UTF-16, while the overrides apply on top), only the handles it is
// given, and a start error that says why a program path is too long.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <variant>
#include <vector>

#include "probe/probe_os.h"
#include "process/probe_runs.h"
#include "process/subprocess.h"

namespace suite {
namespace {

using namespace probe_runs;

std::vector<std::wstring> entries(const std::wstring& block) {
  std::vector<std::wstring> out;
  for (std::size_t at = 0; at < block.size() && block[at] != L'\0';) {
    out.emplace_back(block.c_str() + at);
    at += out.back().size() + 1;
  }
  return out;
}

TEST(EnvironmentBlockTest, InheritedEntriesPassThroughUntouched) {
  // A lone high surrogate: converting to UTF-8 and back would make it U+FFFD.
  const std::wstring lone = std::wstring(L"a") + wchar_t(0xD800) + L"b";
  ASSERT_TRUE(::SetEnvironmentVariableW(L"KELO_TEST_LONE_SURROGATE", lone.c_str()));
  ASSERT_TRUE(::SetEnvironmentVariableW(L"KELO_TEST_REPLACED", L"old"));
  ProcessRequest request;
  request.env_overrides = {{"kelo_test_replaced", "new ж"}, {"KELO_TEST_ADDED", "1"}};
  const std::vector<std::wstring> got = entries(environment_block(request));
  ::SetEnvironmentVariableW(L"KELO_TEST_LONE_SURROGATE", nullptr);
  ::SetEnvironmentVariableW(L"KELO_TEST_REPLACED", nullptr);

  int found = 0;
  for (const std::wstring& entry : got) {
    if (entry.starts_with(L"KELO_TEST_LONE_SURROGATE=")) {
      ++found;
      EXPECT_EQ(entry, L"KELO_TEST_LONE_SURROGATE=" + lone);
    }
    if (entry.starts_with(L"KELO_TEST_REPLACED=") || entry.starts_with(L"kelo_test_replaced=")) {
      ++found;
      EXPECT_EQ(entry, L"kelo_test_replaced=new \u0436");
    }
    if (entry.starts_with(L"KELO_TEST_ADDED=")) {
      ++found;
      EXPECT_EQ(entry, L"KELO_TEST_ADDED=1");
    }
  }
  EXPECT_EQ(found, 3);
}

// The child is started with an explicit list of the handles it inherits, so
// a handle the test process (or another run, mid-start) has left
// inheritable does not reach it.
TEST(HandleListTest, OnlyTheChildsOwnPipesAreInherited) {
  const ToolRun baseline = run_probe({"fds"});
  const probe_os::InheritablePipe stray;
  ASSERT_NE(stray.inheritable(), 0u);
  const ToolRun run = run_probe({"fds"});
  EXPECT_EQ(run.stdout_bytes, baseline.stdout_bytes)
      << "the child took handle " << stray.inheritable();
}

// Windows starts no program from a path of MAX_PATH characters or more, long
// paths enabled or not: the start error says so, so a case whose sandbox
// lies that deep is not left to guess.
TEST(StartErrorTest, AProgramPathTooLongForWindowsIsNamedAsSuch) {
  const ScratchFolder dir("process_test.");
  ASSERT_FALSE(dir.path().empty()) << "cannot make a temporary folder";
  std::filesystem::path deep = dir.path();
  while (deep.native().size() < 260) deep /= std::wstring(60, L'd');
  std::error_code error;
  std::filesystem::create_directories(deep, error);
  ASSERT_FALSE(error) << error.message();
  const std::filesystem::path program = deep / "driver_probe.exe";
  copy_program_file(probe(), program, error);
  ASSERT_FALSE(error) << error.message();
  const RunOutcome outcome = run(program, {"x"});
  ASSERT_TRUE(std::holds_alternative<StartError>(outcome));
  const std::string& description = std::get<StartError>(outcome).description;
  EXPECT_TRUE(description.starts_with("cannot start " + utf8_text(program) + ": ")) << description;
  EXPECT_TRUE(description.ends_with(" (the path has " + std::to_string(program.native().size()) +
                                    " characters; Windows starts no program from a path of 260 "
                                    "or more)"))
      << description;
}

}  // namespace
}  // namespace suite
