// The environment block a Windows child gets: what this process inherited
// passes through code unit for code unit, also where it is not valid
// UTF-16, while the overrides apply on top.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "process/subprocess.h"

namespace suite {
namespace {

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

}  // namespace
}  // namespace suite
