// The built kelo.exe run as a user's process on Windows: its environment and
// its arguments in UTF-16, and the manifest every program of the build
// carries.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "kelo/perch.h"
#include "kelo/platform.h"
#include "kelo/test_util.h"
#include "kelo/utf8_path.h"
#include "platform/command_line.h"

namespace kelo {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::ScopedVariable;
using testing::TempDir;
using testing::write_file;

// Differs from the ~0 that run gives back when a program cannot start or does not end, so seeing
// this code means the probe itself ran to its end.
constexpr DWORD kProbeRecorded = 7;  // args_probe-win32.cc

// The build's programs lie beside this test program.
fs::path built(const char* name) { return running_executable_path()->parent_path() / name; }

// Runs `program` with `args` on this process's environment; its exit code.
DWORD run(const fs::path& program, const std::vector<std::wstring>& args) {
  // The path goes first because CreateProcessW hands the child this line as it is, and the child
  // takes its first word as the program name.
  std::vector<std::wstring> words{program.native()};
  words.insert(words.end(), args.begin(), args.end());
  // Kept in a string that can be changed, since CreateProcessW may write into the command line
  // buffer it is given.
  std::wstring line = platform::quoted_command_line(words);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  // The null environment makes the child inherit this process's block, which is how the values set
  // through ScopedVariable reach it.
  if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    ADD_FAILURE() << "cannot start " << utf8_text(program) << ": error " << GetLastError();
    return ~DWORD{0};
  }
  CloseHandle(process.hThread);
  DWORD code = ~DWORD{0};
  // The exit code is read only once the wait says the process has ended; before that the system
  // would report it as still active.
  if (WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0) {
    GetExitCodeProcess(process.hProcess, &code);
  } else {
    TerminateProcess(process.hProcess, code);
    ADD_FAILURE() << utf8_text(program) << " did not end within a minute";
  }
  CloseHandle(process.hProcess);
  return code;
}

// The words args_probe-win32.cc recorded.
std::vector<std::wstring> recorded_words(const fs::path& file) {
  std::vector<std::wstring> words;
  // A file that is absent reads as "<missing>", whose first character is no hex digit: the result
  // is one empty word, which does not match the arguments the test expects.
  std::istringstream lines(read_file(file).value_or("<missing>"));
  // One line holds one argument as hex code units: "61 d800 62" becomes the letter a, a lone
  // surrogate and the letter b. An empty line still adds an empty word, so empty arguments count.
  for (std::string line; std::getline(lines, line);) {
    std::istringstream units(line);
    std::wstring word;
    for (unsigned unit = 0; units >> std::hex >> unit;) {
      word += static_cast<wchar_t>(unit);
    }
    words.push_back(word);
  }
  return words;
}

// Backslashes are doubled for JSON, so C:\new is written as C:\\new. The other characters go in
// unchanged as UTF-8.
std::string manifest_naming(const fs::path& install_dir) {
  std::string path;
  for (const char c : utf8_text(install_dir)) {
    path += c == '\\' ? std::string("\\\\") : std::string(1, c);
  }
  return R"({"version":2,"plugins":{"zib@plexar":[{"installPath":")" + path +
         R"(","version":"9.9.9","scope":"user"}]}})";
}

// The old copy is the real tool, while the directory named by the manifest holds the probe under
// the name kelo.exe. The arguments therefore reach the probe only if the old copy reads the
// manifest under USERPROFILE and forwards the call.
TEST(StandInProcess, ForwardsEveryArgumentAsItCame) {
  TempDir temp;
  const fs::path home = temp.path() / u8"home \u0436";
  const fs::path old_copy = temp.path() / "old" / "kelo.exe";
  const fs::path install = temp.path() / u8"new caf\u00e9";
  make_directories(old_copy.parent_path());
  make_directories(install);
  fs::copy_file(built("kelo.exe"), old_copy);
  fs::copy_file(built("kelo_args_probe.exe"), install / "kelo.exe");
  write_file(home / ".claude" / "plugins" / "installed_plugins.json", manifest_naming(install));
  const ScopedVariable profile("USERPROFILE", utf8_text(home));
  // The empty value unsets the guard, so one inherited from whatever started the tests cannot
  // influence the old copy.
  const ScopedVariable guard("ZIB_TRAMPOLINE_GUARD", "");
  const ScopedVariable out("KELO_ARGS_PROBE_OUT", utf8_text(temp.path() / "args.txt"));

  // Words that are easily damaged on the way: lone surrogates do not survive a trip through UTF-8,
  // quotes and backslashes interact in a command line, and an empty word vanishes unless it is
  // quoted.
  const std::vector<std::wstring> args = {
      L"whoami",
      {L'a', static_cast<wchar_t>(0xD800), L'b'},  // a lone high surrogate
      {static_cast<wchar_t>(0xDC00)},              // a lone low surrogate
      L"two words",
      L"quote\"and\\",
      L"",
      L"trailing\\",
      L"\u0436 caf\u00e9",
  };
  // The 7 passes through two processes: the old copy waits for the probe and exits with the
  // probe's code.
  EXPECT_EQ(run(old_copy, args), kProbeRecorded) << "the probe did not run in its place";
  EXPECT_EQ(recorded_words(temp.path() / "args.txt"), args);
}

TEST(StandInProcess, NonAsciiHomeAndDataDirectoryHoldThePerches) {
  for (const char8_t* folder : {u8"t mp \u0436", u8"caf\u00e9"}) {
    SCOPED_TRACE(reinterpret_cast<const char*>(folder));
    TempDir temp;
    const fs::path home = temp.path() / u8"Jos\u00e9" / folder;
    // Only the home is created below; the data directory is left for the tool to make.
    const fs::path data = temp.path() / folder / ".zib";
    make_directories(home);
    const ScopedVariable profile("USERPROFILE", utf8_text(home));
    const ScopedVariable data_dir("ZIB_HOME", utf8_text(data));

    EXPECT_EQ(run(built("kelo.exe"), {L"live", L"start", L"alpha"}), 0u);
    EXPECT_TRUE(
        is_real_directory(data / "keloery" / "alpha" / "nested" / "alpha-psyche" / "inbox"));
  }
}

// The manifest lets a user's system give paths past 260 characters to the
// programs; the active code page stays the user's.
TEST(ApplicationManifest, EveryProgramIsLongPathAware) {
  for (const char* name : {"kelo.exe", "kelo_args_probe.exe", "kelo_test.exe"}) {
    SCOPED_TRACE(name);
    HMODULE image = LoadLibraryExW(built(name).c_str(), nullptr,
                                   LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(image, nullptr) << GetLastError();
    HRSRC found = FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    std::string manifest;
    if (found != nullptr) {
      // The bytes lie in the loaded image and have no terminating zero, so they are copied by
      // size, and before FreeLibrary unmaps them. Without the resource the manifest stays empty
      // and the first check below fails.
      const char* text = static_cast<const char*>(LockResource(LoadResource(image, found)));
      manifest.assign(text, SizeofResource(image, found));
    }
    FreeLibrary(image);
    EXPECT_NE(manifest.find("<ws2:longPathAware>true</ws2:longPathAware>"), std::string::npos)
        << manifest;
    EXPECT_EQ(manifest.find("activeCodePage"), std::string::npos) << manifest;
  }
}

}  // namespace
}  // namespace kelo
