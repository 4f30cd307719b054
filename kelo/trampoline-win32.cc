// Forwarding on Windows: there is no exec that keeps the process, so the
// target runs as a child on the same standard handles, and this process ends
// with the child's exit code once it is done.
#include <windows.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "kelo/platform.h"
#include "platform/command_line.h"

namespace kelo {
namespace {

std::string last_error_text() { return "Windows error " + std::to_string(GetLastError()); }

}  // namespace

std::string forward_invocation(const std::filesystem::path& target,
                               const std::vector<std::wstring>& args) {
  // The words go on in UTF-16 as this process got them; a trip through
  // UTF-8 would turn a lone surrogate into U+FFFD.
  std::vector<std::wstring> words{target.native()};
  words.insert(words.end(), args.begin(), args.end());
  std::wstring command_line = platform::quoted_command_line(words);
  // The child inherits this environment; the guard is set here first.
  if (!SetEnvironmentVariableW(L"ZIB_TRAMPOLINE_GUARD", L"1")) {
    return last_error_text();
  }

  std::cout.flush();
  std::cerr.flush();
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  const BOOL started = CreateProcessW(target.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                                      0, nullptr, nullptr, &startup, &process);
  if (!started) {
    std::string reason = last_error_text();
    if (target.native().size() >= MAX_PATH) {
      // Long-path support reaches files and folders, never the program a
      // process is started from: say so rather than "file not found".
      reason += " (the path has " + std::to_string(target.native().size()) +
                " characters; Windows starts no program from a path of " +
                std::to_string(MAX_PATH) + " or more)";
    }
    SetEnvironmentVariableW(L"ZIB_TRAMPOLINE_GUARD", nullptr);
    return reason;
  }
  CloseHandle(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  std::exit(static_cast<int>(code));
}

}  // namespace kelo
