// driver_probe on Windows. An orphan is the probe itself started again (with
// "sleep MS" or "flood MS") on the same, inherited standard handles, so it
// holds the run's pipes the way a forked child does on POSIX.
#include "process/subprocess.h"
// after windows.h, which they need
#include <shellapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/utf16.h"
#include "probe/probe_os.h"

namespace probe_os {

// Splits the system's UTF-16 command line afresh and converts each word to UTF-8. argv, which is
// in the process's narrow code page, serves only when that split fails.
std::vector<std::string> arguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> words;
  for (int i = 0; i < count; ++i) words.push_back(platform::utf8_from_utf16(wide[i]));
  ::LocalFree(wide);
  return words;
}

void write_all(int stream, std::string_view bytes) {
  const HANDLE handle = ::GetStdHandle(stream == 2 ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
  while (!bytes.empty()) {
    DWORD n = 0;
    // WriteFile counts in a DWORD, so a larger size_t must not be cast straight to it. The cap of
    // 1 MiB keeps the cast exact: 2.5 MiB goes out as 1, 1 and 0.5 MiB when each write is
    // complete.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 20));
    if (!::WriteFile(handle, bytes.data(), chunk, &n, nullptr)) std::_Exit(90);
    bytes.remove_prefix(n);
  }
}

std::size_t read_stdin_to_end() {
  const HANDLE handle = ::GetStdHandle(STD_INPUT_HANDLE);
  std::size_t total = 0;
  char buffer[4096];
  for (;;) {
    DWORD n = 0;
    if (!::ReadFile(handle, buffer, sizeof buffer, &n, nullptr)) {
      // A pipe whose write ends are all closed makes ReadFile fail with this error, so here it is
      // the normal end of input. A file at its end succeeds with n == 0 instead, which the check
      // below catches.
      if (::GetLastError() == ERROR_BROKEN_PIPE) break;
      std::_Exit(92);
    }
    if (n == 0) break;
    total += n;
  }
  return total;
}

std::vector<std::string> environment_entries(std::string_view name) {
  std::vector<std::string> entries;
  wchar_t* strings = ::GetEnvironmentStringsW();
  if (strings == nullptr) return entries;
  // The block is a row of null-terminated strings closed by an empty one. In "A=1", "BC=2", "" the
  // first entry has 3 characters, so p moves on by 4, over the terminator, to "BC=2". The name
  // must match in exact case.
  for (const wchar_t* p = strings; *p != L'\0';) {
    const std::wstring_view entry(p);
    const std::string e = platform::utf8_from_utf16(entry);
    if (e.size() > name.size() && e.compare(0, name.size(), name) == 0 && e[name.size()] == '=') {
      entries.push_back(e);
    }
    p += entry.size() + 1;
  }
  ::FreeEnvironmentStringsW(strings);
  return entries;
}

// Runs `command` in a fresh copy of the probe, since there is no fork to call the work function
// in. The child gets the event's handle as a decimal number, sets it through report_started, and
// only then does this return the pid. Failure to create the event or the process, an early end of
// the child, or 60 seconds without a sign ends the caller with 91.
std::int64_t leave_orphan(const std::string& self, const char* command, long ms, void (*)(long),
                          bool detached) {
  // TRUE makes the event inheritable. An inherited handle keeps its value in the child, which is
  // why passing the number is enough.
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const HANDLE started = ::CreateEventW(&inherit, TRUE, FALSE, nullptr);
  if (started == nullptr) std::_Exit(91);
  // With the event at 264 this gives "C:\my dir\probe.exe" started 264 sleep 500, the quotes
  // keeping a path with spaces in one word. `command` is not quoted.
  std::wstring command_line = L"\"" + platform::utf16_from_utf8(self) + L"\" started " +
                              std::to_wstring(reinterpret_cast<std::uintptr_t>(started)) + L" " +
                              platform::utf16_from_utf8(command) + L" " + std::to_wstring(ms);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION info{};
  const DWORD flags = detached ? DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP : 0;
  // CreateProcessW may write into the command line, so it needs this string's own mutable buffer.
  // Handle inheritance has to be on for both the event and the standard handles to reach the
  // child.
  if (!::CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE, flags, nullptr,
                        nullptr, &startup, &info)) {
    std::_Exit(91);
  }
  // Either it says it runs, or it ended without getting that far.
  const HANDLE either[] = {started, info.hProcess};
  // When both handles are signaled the lower index wins, so `started` must stay first: a child
  // that reported and ended at once still counts as started. WAIT_OBJECT_0 + 1 means it ended
  // without reporting.
  if (::WaitForMultipleObjects(2, either, FALSE, 60000) != WAIT_OBJECT_0) std::_Exit(91);
  ::CloseHandle(started);
  ::CloseHandle(info.hThread);
  ::CloseHandle(info.hProcess);
  return info.dwProcessId;
}

bool report_started(const std::string& handle) {
  // Text that is not a number parses as 0, which the next line turns into false without touching a
  // handle. Base 10 matches what leave_orphan writes.
  const auto value = static_cast<std::uintptr_t>(std::strtoull(handle.c_str(), nullptr, 10));
  const bool set = value != 0 && ::SetEvent(reinterpret_cast<HANDLE>(value));
  // Gives up the child's inherited copy once it has served; leave_orphan closes its own.
  if (set) ::CloseHandle(reinterpret_cast<HANDLE>(value));
  return set;
}

std::vector<std::uint64_t> extra_pipe_handles() {
  const HANDLE standard[] = {::GetStdHandle(STD_INPUT_HANDLE), ::GetStdHandle(STD_OUTPUT_HANDLE),
                             ::GetStdHandle(STD_ERROR_HANDLE)};
  std::vector<std::uint64_t> pipes;
  // Handle values are multiples of 4, so this tries 4, 8, 12 and so on up to 0x3FFC and keeps
  // those that are open.
  for (std::uintptr_t value = 4; value < 0x4000; value += 4) {
    const HANDLE handle = reinterpret_cast<HANDLE>(value);
    DWORD flags = 0;
    if (!::GetHandleInformation(handle, &flags)) continue;
    // Compared by value: a duplicate of a standard pipe under another handle value is still
    // listed.
    if (handle == standard[0] || handle == standard[1] || handle == standard[2]) continue;
    if (::GetFileType(handle) == FILE_TYPE_PIPE) pipes.push_back(value);
  }
  return pipes;
}

// Without FILE_SHARE_DELETE, deleting or renaming the file fails for others while this handle is
// open. FILE_FLAG_BACKUP_SEMANTICS lets `file` be a directory as well.
bool hold_open(const std::string& file, bool share_delete) {
  const DWORD share =
      FILE_SHARE_READ | FILE_SHARE_WRITE | (share_delete ? FILE_SHARE_DELETE : DWORD{0});
  // Never closed: the process's end lets go of it.
  return ::CreateFileW(platform::utf16_from_utf8(file).c_str(), GENERIC_READ, share, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr) != INVALID_HANDLE_VALUE;
}

std::optional<std::int64_t> leave_daemon(long) { return std::nullopt; }

std::optional<std::string> signal_state() { return std::nullopt; }

std::optional<std::string> open_terminal() { return std::nullopt; }

bool process_running(std::int64_t pid) {
  const HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
  if (process == nullptr) return false;
  // Opening alone proves little, since an ended process can still be opened while someone holds a
  // handle to it. Its handle is signaled once it ends, so a zero wait that times out means it
  // still runs.
  const bool running = ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  ::CloseHandle(process);
  return running;
}

void kill_process(std::int64_t pid) {
  const HANDLE process = ::OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pid));
  if (process == nullptr) return;
  ::TerminateProcess(process, static_cast<UINT>(suite::kKilledAtTimeLimitExitCode));
  ::CloseHandle(process);
}

// Looks for this process in a snapshot of all processes and takes the parent recorded there.
// Windows keeps that pid after the parent has ended, so it may name no living process.
std::int64_t parent_pid() {
  const DWORD self = ::GetCurrentProcessId();
  const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  PROCESSENTRY32W entry{};
  // Process32FirstW fails unless the size is set beforehand.
  entry.dwSize = sizeof entry;
  std::int64_t parent = 0;
  for (BOOL more = ::Process32FirstW(snapshot, &entry); more;
       more = ::Process32NextW(snapshot, &entry)) {
    if (entry.th32ProcessID == self) {
      parent = entry.th32ParentProcessID;
      break;
    }
  }
  ::CloseHandle(snapshot);
  return parent;
}

// Creates both ends non-inheritable, then marks the read end alone, so the write end stays in this
// process. If CreatePipe fails both fields stay 0, and inheritable() gives 0.
InheritablePipe::InheritablePipe() {
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
  if (!::CreatePipe(&read_end, &write_end, &inherit, 0)) return;
  ::SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  read_end_ = reinterpret_cast<std::uintptr_t>(read_end);
  write_end_ = reinterpret_cast<std::uintptr_t>(write_end);
}

InheritablePipe::~InheritablePipe() {
  // 0 stands for an end that was never created.
  if (read_end_ != 0) ::CloseHandle(reinterpret_cast<HANDLE>(read_end_));
  if (write_end_ != 0) ::CloseHandle(reinterpret_cast<HANDLE>(write_end_));
}

}  // namespace probe_os
