// Repro lines for PowerShell: what a Windows user pastes must run the same
// program with the same arguments and environment. PowerShell reads nothing
// in single quotes but the quote, and takes the typographic single quotes
// for one as well.
#include "case_end/repro_powershell.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "case_end/repro.h"

namespace suite {
namespace {

TEST(ReproPowerShellTest, WordsAreQuotedWhereverPowerShellWouldReadThem) {
  static const struct {
    const char* text;
    const char* word;
  } kCases[] = {
      {"list", "list"},
      {"C:/x/y.json", "C:/x/y.json"},
      {"", "''"},
      {"a b", "'a b'"},
      {"it's", "'it''s'"},
      {"\xE2\x80\x98q\xE2\x80\x99", "'\xE2\x80\x98\xE2\x80\x98q\xE2\x80\x99\xE2\x80\x99'"},
      {"$HOME", "'$HOME'"},
      {"`n", "'`n'"},
      {"a;b", "'a;b'"},
      {"@args", "'@args'"},
      {"(x)", "'(x)'"},
      {"a,b", "'a,b'"},
      {"-x", "'-x'"},
      {"\"q\"", "'\"q\"'"},
      {"caf\xC3\xA9", "'caf\xC3\xA9'"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(powershell_word(c.text), c.word);
  }
}

TEST(ReproPowerShellTest, ALineSetsEachVariableOnceThenCallsTheProgram) {
  ProcessRequest request;
  request.program = "C:\\Program Files\\it's\\kelo.exe";
  request.args = {"list", "it's"};
  request.env_overrides = {{"HOME", "C:\\one"}, {"USERPROFILE", "C:\\h"}, {"HOME", "C:\\two"}};
  EXPECT_EQ(powershell_command(request),
            "$env:HOME='C:\\two'; $env:USERPROFILE='C:\\h'; "
            "& 'C:\\Program Files\\it''s\\kelo.exe' list 'it''s'");
}

// The suite's own lines are PowerShell's on Windows, a POSIX shell's
// elsewhere, each with the run's end in a comment of that shell.
TEST(ReproPowerShellTest, TheSuitesLinesAreForThePlatformsShell) {
  ProcessRequest request;
  request.program = "C:\\k\\kelo.exe";
  request.args = {"list"};
  request.env_overrides = {{"HOME", "C:\\h"}};
  const std::string line =
      repro_line(request, 1, "exit code 0xC0000135 (DLL not found)", std::chrono::milliseconds(12));
#ifdef _WIN32
  EXPECT_EQ(line,
            "$env:HOME='C:\\h'; & 'C:\\k\\kelo.exe' list  "
            "# run 1: exit code 0xC0000135 (DLL not found) after 0.012 s");
#else
  EXPECT_EQ(line,
            "HOME='C:\\h' 'C:\\k\\kelo.exe' list </dev/null  "
            "# run 1: exit code 0xC0000135 (DLL not found) after 0.012 s");
#endif
}

}  // namespace
}  // namespace suite
