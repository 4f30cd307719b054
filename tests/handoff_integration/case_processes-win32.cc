// On Windows every child of a case is put into the case's job object before
// it runs a single instruction (see run_process), and whatever it starts is
// in that job too, however it detaches. At the end of the case the job's
// processes that still run are named and the job is terminated.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "case_processes.h"
#include "subprocess.h"
#include "wide_text.h"

namespace suite {
namespace {

// How long the terminated job's processes may take to be gone.
constexpr DWORD kEndLimitMs = 10'000;
constexpr DWORD kPollMs = 5;

HANDLE g_case_job = nullptr;

std::string program_of(DWORD pid) {
  HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (process == nullptr) return "[unknown]";
  wchar_t buffer[MAX_PATH * 4];
  DWORD size = static_cast<DWORD>(std::size(buffer));
  std::string name = "[unknown]";
  if (::QueryFullProcessImageNameW(process, 0, buffer, &size)) {
    name = to_utf8(std::wstring_view(buffer, size));
  }
  ::CloseHandle(process);
  return name;
}

// Ids of the job's processes that have not ended yet.
std::vector<DWORD> running_in(HANDLE job) {
  DWORD capacity = 64;
  for (;;) {
    const std::size_t bytes =
        sizeof(JOBOBJECT_BASIC_PROCESS_ID_LIST) + capacity * sizeof(ULONG_PTR);
    auto storage = std::make_unique<unsigned char[]>(bytes);
    auto* list = reinterpret_cast<JOBOBJECT_BASIC_PROCESS_ID_LIST*>(storage.get());
    if (::QueryInformationJobObject(job, JobObjectBasicProcessIdList, list,
                                    static_cast<DWORD>(bytes), nullptr) ||
        ::GetLastError() == ERROR_MORE_DATA) {
      if (list->NumberOfAssignedProcesses > list->NumberOfProcessIdsInList) {
        capacity = list->NumberOfAssignedProcesses + 16;
        continue;
      }
      std::vector<DWORD> ids;
      for (DWORD i = 0; i < list->NumberOfProcessIdsInList; ++i) {
        ids.push_back(static_cast<DWORD>(list->ProcessIdList[i]));
      }
      return ids;
    }
    return {};
  }
}

DWORD active_processes(HANDLE job) {
  JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info{};
  if (!::QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &info, sizeof info,
                                   nullptr)) {
    return 0;
  }
  return info.ActiveProcesses;
}

}  // namespace

void keep_descendants_in_reach() {}

void begin_case_processes() {
  if (g_case_job == nullptr) g_case_job = ::CreateJobObjectW(nullptr, nullptr);
}

void* current_case_job() { return g_case_job; }

std::vector<LeftoverProcess> end_case_processes() {
  std::vector<LeftoverProcess> leftovers;
  HANDLE job = g_case_job;
  g_case_job = nullptr;
  if (job == nullptr) return leftovers;
  for (DWORD pid : running_in(job)) leftovers.push_back({pid, program_of(pid)});
  if (!leftovers.empty()) {
    ::TerminateJobObject(job, static_cast<UINT>(kKilledAtTimeLimitExitCode));
    for (DWORD waited = 0; active_processes(job) != 0 && waited < kEndLimitMs; waited += kPollMs) {
      ::Sleep(kPollMs);
    }
  }
  ::CloseHandle(job);
  return leftovers;
}

}  // namespace suite
