// Utf8Console on the real console, where the test runs on one with a code
// page (a Windows console; under Wine without a terminal a console has
// none, and console_test.cc covers the logic instead).
#include <gtest/gtest.h>
#include <windows.h>

#include "platform/console.h"

namespace platform {
namespace {

TEST(Utf8ConsoleSystemTest, TheRealConsoleShowsUtf8AndGetsItsCodePageBack) {
  if (::GetConsoleOutputCP() == 0 || !::SetConsoleOutputCP(850)) {
    GTEST_SKIP() << "no console with a code page here (Wine without a terminal)";
  }
  {
    const Utf8Console console;
    EXPECT_EQ(::GetConsoleOutputCP(), static_cast<UINT>(CP_UTF8));
  }
  EXPECT_EQ(::GetConsoleOutputCP(), 850u);
}

}  // namespace
}  // namespace platform
