// Windows job objects: the processes of a run or a case, listed and ended.
#include <atomic>
#include <memory>

#include "platform/utf16.h"
#include "process/process_table.h"

namespace suite {
namespace {

// Wraps a job object so that a whole process tree can be listed and ended as one unit. A job is
// created, given processes and, if wanted, tied to its last handle; later it reports what still
// runs, or terminates it and polls the system's count until that reaches zero. One pointer, shared
// by all threads, names the enclosing job.
constexpr DWORD kPollMs = 5;

// Not per thread: a run a case starts from a thread of its own belongs to
// the case too.
std::atomic<const Job*> g_enclosing_job{nullptr};

// A process that has ended or may not be opened gives "[unknown]", so running() still lists its
// pid.
std::string program_of(DWORD pid) {
  UniqueHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  if (!process.valid()) return "[unknown]";
  wchar_t buffer[MAX_PATH * 4];
  DWORD size = static_cast<DWORD>(std::size(buffer));
  if (!::QueryFullProcessImageNameW(process.get(), 0, buffer, &size)) return "[unknown]";
  // The call has replaced the capacity in `size` with the path's length, without the terminator.
  return platform::utf8_from_utf16(std::wstring_view(buffer, size));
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

std::optional<Job> Job::create(std::string& error) {
  HANDLE handle = ::CreateJobObjectW(nullptr, nullptr);
  if (handle == nullptr) {
    error = windows_error_text(::GetLastError());
    return std::nullopt;
  }
  return Job(handle);
}

DWORD Job::end_with_last_handle() const {
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  return ::SetInformationJobObject(handle_.get(), JobObjectExtendedLimitInformation, &limits,
                                   sizeof limits)
             ? 0
             : ::GetLastError();
}

DWORD Job::assign(HANDLE process) const {
  return ::AssignProcessToJobObject(handle_.get(), process) ? 0 : ::GetLastError();
}

std::vector<LeftoverProcess> Job::running() const {
  DWORD capacity = 64;
  for (;;) {
    const std::size_t bytes =
        sizeof(JOBOBJECT_BASIC_PROCESS_ID_LIST) + capacity * sizeof(ULONG_PTR);
    auto storage = std::make_unique<unsigned char[]>(bytes);
    auto* list = reinterpret_cast<JOBOBJECT_BASIC_PROCESS_ID_LIST*>(storage.get());
    // ERROR_MORE_DATA is let through because the counts in the header are still filled in and
    // decide the retry below.
    if (!::QueryInformationJobObject(handle_.get(), JobObjectBasicProcessIdList, list,
                                     static_cast<DWORD>(bytes), nullptr) &&
        ::GetLastError() != ERROR_MORE_DATA) {
      return {};
    }
    if (list->NumberOfAssignedProcesses > list->NumberOfProcessIdsInList) {
      // With 100 processes and room for 64, the next try has room for 116; the spare 16 allow for
      // processes started in between.
      capacity = list->NumberOfAssignedProcesses + 16;
      continue;
    }
    std::vector<LeftoverProcess> processes;
    for (DWORD i = 0; i < list->NumberOfProcessIdsInList; ++i) {
      const auto pid = static_cast<DWORD>(list->ProcessIdList[i]);
      processes.push_back({pid, program_of(pid), {}});
    }
    return processes;
  }
}

void Job::terminate_and_wait(std::int32_t exit_code, DWORD limit_ms) const {
  ::TerminateJobObject(handle_.get(), static_cast<UINT>(exit_code));
  // Termination may finish after the call returns, hence the polling. `waited` adds up nominal
  // sleeps: a limit of 12 allows three, a limit of 0 none.
  for (DWORD waited = 0; active_processes(handle_.get()) != 0 && waited < limit_ms;
       waited += kPollMs) {
    ::Sleep(kPollMs);
  }
}

// Only the address is kept, so the Job must outlive its time as the enclosing one.
void set_enclosing_job(const Job* job) { g_enclosing_job.store(job); }
const Job* enclosing_job() { return g_enclosing_job.load(); }

}  // namespace suite
