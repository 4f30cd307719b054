// Starting a program on Windows: the one place that calls CreateProcessW,
// with the command line and the environment block it is given. The process
// layer's runs and the supervisor's worker both start here.
#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/command_line.h"
#include "platform/utf16.h"
#include "process/environment.h"
#include "process/subprocess.h"

namespace suite {
namespace {

// Builds the command line, environment block and handle list for CreateProcessW and returns the
// child with its first thread still suspended, or a text saying why there is none. spawn_suspended
// calls environment_block unless the child is to share this process's environment, and
// windows_error_text words the system's errors. AttributeList deletes the attribute list before
// its storage is freed, and only if list was set, which happens once initialisation has succeeded.
struct AttributeList {
  std::unique_ptr<char[]> storage;
  LPPROC_THREAD_ATTRIBUTE_LIST list = nullptr;
  ~AttributeList() {
    if (list != nullptr) ::DeleteProcThreadAttributeList(list);
  }
};

}  // namespace

std::wstring environment_block(const ProcessRequest& request) {
  std::vector<std::wstring> inherited;
  if (wchar_t* strings = ::GetEnvironmentStringsW(); strings != nullptr) {
    for (const wchar_t* p = strings; *p != L'\0';) {
      inherited.emplace_back(p);
      p += inherited.back().size() + 1;
    }
    ::FreeEnvironmentStringsW(strings);
  }
  std::vector<std::pair<std::wstring, std::wstring>> overrides;
  // Only the overrides are converted from UTF-8; the inherited entries stay UTF-16 throughout, so
  // malformed ones are not altered by a round trip.
  for (const auto& [name, value] : request.env_overrides) {
    overrides.emplace_back(platform::utf16_from_utf8(name), platform::utf16_from_utf8(value));
  }
  std::vector<std::wstring> merged =
      merge_environment<wchar_t>(std::move(inherited), overrides, EnvNameMatch::kIgnoreAsciiCase);
  // Windows expects the block sorted by name without regard to case. Folding to upper case matters
  // for the underscore, which lies between 'Z' and 'a': AB comes before A_B here, and would come
  // after it in lower case.
  auto upper_name = [](const std::wstring& entry) {
    std::wstring name(env_entry_name<wchar_t>(entry));
    for (wchar_t& c : name) {
      if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
    }
    return name;
  };
  std::stable_sort(merged.begin(), merged.end(), [&](const std::wstring& a, const std::wstring& b) {
    return upper_name(a) < upper_name(b);
  });
  std::wstring block;
  for (const std::wstring& entry : merged) {
    block += entry;
    block += L'\0';
  }
  block += L'\0';
  // One entry A=1 gives "A=1" and two NULs; with no entry the loop adds none, so the second NUL
  // comes from here.
  if (merged.empty()) block += L'\0';
  return block;
}

std::variant<StartedProcess, std::string> spawn_suspended(const ProcessRequest& request) {
  const std::wstring program = request.program.native();
  std::wstring command_line = L"\"" + program + L"\"";  // a path holds no double quote
  // Raw arguments go in verbatim and replace args, which is then not read.
  if (request.raw_arguments) {
    command_line += L' ';
    command_line += *request.raw_arguments;
  } else {
    for (const std::string& arg : request.args) {
      command_line += L' ';
      platform::append_quoted_argument(command_line, platform::utf16_from_utf8(arg));
    }
  }
  std::optional<std::wstring> environment;
  // Without a block CreateProcessW gets null and the child takes this process's environment;
  // env_overrides then have no effect.
  if (!request.own_environment) environment = environment_block(request);

  // The attribute list points at the handle list until the child exists.
  std::vector<HANDLE> inherited = request.inherited;
  AttributeList attributes;
  // The first call is meant to fail: given no list, it only reports the bytes that room for one
  // attribute takes.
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
  // The size of the extended structure goes with EXTENDED_STARTUPINFO_PRESENT below; without that
  // flag Windows would not read lpAttributeList.
  startup.StartupInfo.cb = sizeof(startup);
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = request.std_handles[0];
  startup.StartupInfo.hStdOutput = request.std_handles[1];
  startup.StartupInfo.hStdError = request.std_handles[2];
  startup.lpAttributeList = list;

  const DWORD flags = request.creation_flags | CREATE_SUSPENDED | EXTENDED_STARTUPINFO_PRESENT |
                      (environment ? CREATE_UNICODE_ENVIRONMENT : 0);
  // CreateProcessW may write to the command line and the environment: both
  // are its own copies.
  PROCESS_INFORMATION info{};
  // Naming the program separately keeps Windows from working it out from the command line, whose
  // first item is there for the child to read.
  if (!::CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr,
                        inherits ? TRUE : FALSE, flags, environment ? environment->data() : nullptr,
                        nullptr, &startup.StartupInfo, &info)) {
    std::string description = "cannot start " + platform::utf8_from_utf16(program) + ": " +
                              windows_error_text(::GetLastError());
    // Judged by length alone, whatever the error was. MAX_PATH is 260 and counts the closing NUL,
    // so 259 characters add no note and 260 do.
    if (program.size() >= MAX_PATH) {
      // Long-path support reaches files and folders, not the program a
      // process is started from.
      description += " (the path has " + std::to_string(program.size()) +
                     " characters; Windows starts no program from a path of " +
                     std::to_string(MAX_PATH) + " or more)";
    }
    return description;
  }
  return StartedProcess{UniqueHandle(info.hProcess), UniqueHandle(info.hThread)};
}

std::string windows_error_text(DWORD code) {
  wchar_t* buffer = nullptr;
  // The system allocates the buffer, hence the cast of its address and the LocalFree below.
  // Inserts are ignored because no arguments are passed to fill them.
  const DWORD len = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
  std::string text =
      len != 0 ? platform::utf8_from_utf16(std::wstring_view(buffer, len)) : std::string("error");
  if (buffer != nullptr) ::LocalFree(buffer);
  // System messages usually end in a line break, which would separate the text from the code added
  // after it.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.pop_back();
  }
  return text + " (os error " + std::to_string(code) + ")";
}

}  // namespace suite
