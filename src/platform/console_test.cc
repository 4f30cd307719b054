// Utf8Console against a console of the test's own making: the real one is
// out of reach under Wine, whose consoles have no code page when no
// terminal is attached (console-win32_test.cc tries it where there
// is one).
#include "platform/console.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

unsigned int g_code_page = 0;
int g_sets = 0;

const ConsoleCodePage kFake{[]() { return g_code_page; },
                            [](unsigned int code_page) {
                              ++g_sets;
                              g_code_page = code_page;
                              return true;
                            }};

TEST(Utf8ConsoleTest, ShowsUtf8WhileItLivesAndPutsTheCodePageBack) {
  g_code_page = 850;
  g_sets = 0;
  {
    const Utf8Console console(kFake);
    EXPECT_EQ(g_code_page, kUtf8CodePage);
    {
      // The worker's, under the supervisor's: it finds UTF-8 set already
      // and leaves it to the outer one.
      const Utf8Console inner(kFake);
      EXPECT_EQ(g_code_page, kUtf8CodePage);
    }
    EXPECT_EQ(g_code_page, kUtf8CodePage);
  }
  EXPECT_EQ(g_code_page, 850u);
  EXPECT_EQ(g_sets, 2);
}

TEST(Utf8ConsoleTest, WithoutAConsoleNothingIsSet) {
  g_code_page = 0;
  g_sets = 0;
  { const Utf8Console console(kFake); }
  EXPECT_EQ(g_sets, 0);
}

}  // namespace
}  // namespace platform
