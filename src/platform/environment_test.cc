#include "platform/environment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#ifdef _WIN32
#include <windows.h>

#include "platform/utf16.h"
#endif

namespace {

constexpr const char* kName = "PLATFORM_ENVIRONMENT_TEST";

// Sets (or, with nothing, removes) the variable the way a parent process or
// the system would, not through the C library's narrow copy.
void set_variable(const char* value) {
#ifdef _WIN32
  const std::wstring name = platform::utf16_from_utf8(kName);
  ASSERT_TRUE(::SetEnvironmentVariableW(
      name.c_str(), value ? platform::utf16_from_utf8(value).c_str() : nullptr));
#else
  ASSERT_EQ(value ? ::setenv(kName, value, 1) : ::unsetenv(kName), 0);
#endif
}

TEST(EnvironmentVariable, ReadsTheValueAsUtf8) {
  // Longer than the first buffer, so the read that grows it is taken too.
  const std::string long_value = "C:\\Users\\Jos\xc3\xa9\\" + std::string(300, 'x') + "\xd0\x96";
  for (const std::string& value : {std::string("rec \xd0\xb6"), long_value, std::string("1")}) {
    set_variable(value.c_str());
    EXPECT_EQ(platform::environment_variable(kName), value);
  }
}

TEST(EnvironmentVariable, SetAndEmptyIsNotUnset) {
  set_variable("");
  EXPECT_EQ(platform::environment_variable(kName), std::string());
  set_variable(nullptr);
  EXPECT_EQ(platform::environment_variable(kName), std::nullopt);
}

}  // namespace
