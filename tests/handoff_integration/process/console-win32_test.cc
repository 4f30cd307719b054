// The suite's console shows UTF-8 while the suite runs and gets its own
// code page back afterwards. Under CTest the test has no console of its
// own, so it makes one.
#include <gtest/gtest.h>

#include "process/console.h"
#include "process/windows_api.h"

namespace suite {
namespace {

TEST(Utf8ConsoleTest, ShowsUtf8WhileItLivesAndPutsTheCodePageBack) {
  if (::GetConsoleOutputCP() == 0 && !::AllocConsole()) {
    GTEST_SKIP() << "no console can be made here: " << ::GetLastError();
  }
  ASSERT_TRUE(::SetConsoleOutputCP(850));
  {
    const Utf8Console console;
    EXPECT_EQ(::GetConsoleOutputCP(), static_cast<UINT>(CP_UTF8));
    {
      // The worker's, under the supervisor's: it finds UTF-8 set already.
      const Utf8Console inner;
      EXPECT_EQ(::GetConsoleOutputCP(), static_cast<UINT>(CP_UTF8));
    }
    EXPECT_EQ(::GetConsoleOutputCP(), static_cast<UINT>(CP_UTF8));
  }
  EXPECT_EQ(::GetConsoleOutputCP(), 850u);
}

}  // namespace
}  // namespace suite
