// Starting a program on Windows: the one place that calls CreateProcessW.
// The process layer's runs and the supervisor's worker both start here.
//
// What every child gets, whoever starts it:
//  - Exactly the handles it is given, listed one by one
//    (PROC_THREAD_ATTRIBUTE_HANDLE_LIST): whatever else the suite holds open
//    as inheritable, a tool never gets, so none can keep a pipe or a file of
//    the suite open.
//  - A suspended first thread, so that the caller can put it into its job
//    objects before it runs a single instruction; nothing it starts can
//    then escape them.
// Windows only.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "process/unique_handle-win32.h"

namespace suite {

struct WindowsSpawn {
  std::wstring program;       // the full path; a path holds no double quote
  std::wstring command_line;  // as the child reads it, program first
  // A double-NUL-terminated UTF-16 block, or none for this process's own.
  std::optional<std::wstring> environment;
  // The child's standard input, output and error; each one inheritable and
  // in `inherited` too. Null gives the child none.
  std::array<HANDLE, 3> std_handles{};
  // Every handle the child inherits; each must be inheritable, none twice.
  std::vector<HANDLE> inherited;
  DWORD creation_flags = 0;  // on top of the suspended start
};

struct StartedProcess {
  UniqueHandle process;
  UniqueHandle thread;  // suspended: ResumeThread lets it run
};

// The suspended child, or why it could not be started.
using WindowsSpawnOutcome = std::variant<StartedProcess, std::string>;

WindowsSpawnOutcome spawn_suspended(const WindowsSpawn& request);

}  // namespace suite
