// Windows: every process the watching program starts goes into a job
// (process/process_table.h), which no process can leave however it detaches; besides,
// a process whose program lies in the temporary folder (a tool copy) is
// found among all of the system's processes. A process is told from a later
// one given the same pid by its creation time.
#include <windows.h>
// after windows.h, which it needs
#include <tlhelp32.h>
// The known folders, after windows.h too.
#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>
#include <cwctype>
#include <set>
#include <stdexcept>

#include "canary_platform.h"
#include "platform/utf16.h"
#include "process/process_table.h"

namespace canary {

// As JSON text: the backslashes escaped.
const char* const kNoInstallPath = R"(C:\\nonexistent\\canary)";

namespace {

std::wstring lower(std::wstring text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
  return text;
}

// The creation time of a process as a number, or empty when it cannot be
// opened (gone, or not this user's); `running` says whether it still runs.
std::string creation_time(DWORD pid, bool* running = nullptr) {
  suite::UniqueHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  FILETIME created{}, exited{}, kernel{}, user{};
  if (!process.valid() || !::GetProcessTimes(process.get(), &created, &exited, &kernel, &user))
    return {};
  if (running != nullptr) {
    DWORD code = 0;
    *running = ::GetExitCodeProcess(process.get(), &code) && code == STILL_ACTIVE;
  }
  return std::to_string((static_cast<std::uint64_t>(created.dwHighDateTime) << 32) |
                        created.dwLowDateTime);
}

// The path of a process's program, or empty.
std::wstring image_of(DWORD pid) {
  suite::UniqueHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  wchar_t path[32768];
  DWORD size = sizeof path / sizeof path[0];
  if (!process.valid() || !::QueryFullProcessImageNameW(process.get(), 0, path, &size)) return {};
  return std::wstring(path, size);
}

// Calls `take` with every process of the system; false when they cannot
// be listed.
template <class Take>
bool each_process(Take take) {
  suite::UniqueHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot.valid()) return false;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  if (!::Process32FirstW(snapshot.get(), &entry)) return false;
  do {
    take(entry);
  } while (::Process32NextW(snapshot.get(), &entry));
  return true;
}

}  // namespace

struct ProcessWatch::State {
  std::optional<suite::Job> job;
  std::wstring in_tmp;  // lower case, ending in a separator
};

ProcessWatch::ProcessWatch(std::unique_ptr<State> state) : state_(std::move(state)) {}

ProcessWatch::~ProcessWatch() {
  suite::set_enclosing_job(nullptr);
  state_->job->terminate_and_wait(1, 5000);
}

std::unique_ptr<ProcessWatch> ProcessWatch::start(const fs::path& tmp, const std::vector<fs::path>&,
                                                  std::string& error) {
  std::string job_error;
  std::optional<suite::Job> job = suite::Job::create(job_error);
  if (!job) {
    error = "cannot create a job object: " + job_error;
    return nullptr;
  }
  auto state = std::make_unique<State>();
  state->job.emplace(std::move(*job));
  state->in_tmp = lower(fs::path(tmp).make_preferred().native());
  if (state->in_tmp.empty() || state->in_tmp.back() != L'\\') state->in_tmp += L'\\';
  suite::set_enclosing_job(&*state->job);
  return std::unique_ptr<ProcessWatch>(new ProcessWatch(std::move(state)));
}

std::optional<std::vector<Leftover>> ProcessWatch::still_running(std::string& why) const {
  std::vector<Leftover> found;
  std::set<std::uint64_t> seen;
  for (const suite::LeftoverProcess& process : state_->job->running()) {
    found.push_back({std::to_string(process.pid), process.command_line, false});
    seen.insert(process.pid);
  }
  const DWORD self = ::GetCurrentProcessId();
  const bool listed = each_process([&](const PROCESSENTRY32W& entry) {
    if (entry.th32ProcessID == self || seen.count(entry.th32ProcessID)) return;
    const std::wstring image = image_of(entry.th32ProcessID);
    if (!image.empty() && lower(image).rfind(state_->in_tmp, 0) == 0) {
      found.push_back(
          {std::to_string(entry.th32ProcessID), platform::utf8_from_utf16(image), false});
    }
  });
  if (!listed) {
    why = "could not list the running processes";
    return std::nullopt;
  }
  return found;
}

namespace {

// The folder the system keeps for `id`, for this user's own token (never
// from the environment), or empty.
fs::path known_folder(REFKNOWNFOLDERID id) {
  PWSTR path = nullptr;
  fs::path folder;
  if (SUCCEEDED(::SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path))) folder = path;
  ::CoTaskMemFree(path);
  return folder;
}

}  // namespace

std::optional<ProfileFolders> real_profile_folders() {
  ProfileFolders folders{known_folder(FOLDERID_Profile), known_folder(FOLDERID_RoamingAppData),
                         known_folder(FOLDERID_LocalAppData)};
  if (folders.profile.empty()) return std::nullopt;
  return folders;
}

std::string parent_owner() {
  const DWORD self = ::GetCurrentProcessId();
  DWORD parent = 0;
  each_process([&](const PROCESSENTRY32W& entry) {
    if (entry.th32ProcessID == self) parent = entry.th32ParentProcessID;
  });
  return std::to_string(parent) + " " + creation_time(parent);
}

bool owner_runs(const std::string& owner) {
  const std::string pid = owner.substr(0, owner.find(' '));
  if (pid.empty() || pid.size() > 10 || pid.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  bool running = false;
  const std::string created = creation_time(static_cast<DWORD>(std::stoull(pid)), &running);
  return running && !created.empty() && owner == pid + " " + created;
}

FileLock::FileLock(const fs::path& file)
    : handle_(reinterpret_cast<std::intptr_t>(
          ::CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr))) {
  const HANDLE handle = reinterpret_cast<HANDLE>(handle_);
  if (handle == INVALID_HANDLE_VALUE) {
    throw std::runtime_error("cannot open " + shown(file) + ": Windows error " +
                             std::to_string(::GetLastError()));
  }
  OVERLAPPED whole{};
  ::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole);
}

FileLock::~FileLock() { ::CloseHandle(reinterpret_cast<HANDLE>(handle_)); }

}  // namespace canary
