#include "process/spawn-win32.h"

#include <memory>
#include <string>

#include "process/job.h"
#include "process/wide_text.h"

namespace suite {
namespace {

struct AttributeList {
  std::unique_ptr<char[]> storage;
  LPPROC_THREAD_ATTRIBUTE_LIST list = nullptr;
  ~AttributeList() {
    if (list != nullptr) ::DeleteProcThreadAttributeList(list);
  }
};

}  // namespace

WindowsSpawnOutcome spawn_suspended(const WindowsSpawn& request) {
  // The attribute list points at the handle list until the child exists.
  std::vector<HANDLE> inherited = request.inherited;
  AttributeList attributes;
  SIZE_T size = 0;
  ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  attributes.storage = std::make_unique<char[]>(size);
  auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.storage.get());
  if (!::InitializeProcThreadAttributeList(list, 1, 0, &size)) {
    return "cannot prepare the child process: " + windows_error_text(::GetLastError());
  }
  attributes.list = list;
  // An empty list would be refused; a child given no handle inherits none.
  const bool inherits = !inherited.empty();
  if (inherits &&
      !::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited.data(),
                                   sizeof(HANDLE) * inherited.size(), nullptr, nullptr)) {
    return "cannot prepare the child process: " + windows_error_text(::GetLastError());
  }

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof(startup);
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = request.std_handles[0];
  startup.StartupInfo.hStdOutput = request.std_handles[1];
  startup.StartupInfo.hStdError = request.std_handles[2];
  startup.lpAttributeList = list;

  const DWORD flags = request.creation_flags | CREATE_SUSPENDED | EXTENDED_STARTUPINFO_PRESENT |
                      (request.environment ? CREATE_UNICODE_ENVIRONMENT : 0);
  // CreateProcessW may write to the command line; both are its own copies.
  std::wstring command_line = request.command_line;
  std::optional<std::wstring> environment = request.environment;
  PROCESS_INFORMATION info{};
  if (!::CreateProcessW(request.program.c_str(), command_line.data(), nullptr, nullptr,
                        inherits ? TRUE : FALSE, flags, environment ? environment->data() : nullptr,
                        nullptr, &startup.StartupInfo, &info)) {
    std::string description =
        "cannot start " + to_utf8(request.program) + ": " + windows_error_text(::GetLastError());
    if (request.program.size() >= MAX_PATH) {
      // Long-path support reaches files and folders, not the program a
      // process is started from.
      description += " (the path has " + std::to_string(request.program.size()) +
                     " characters; Windows starts no program from a path of " +
                     std::to_string(MAX_PATH) + " or more)";
    }
    return description;
  }
  return StartedProcess{UniqueHandle(info.hProcess), UniqueHandle(info.hThread)};
}

}  // namespace suite
