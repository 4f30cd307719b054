// The supervisor on Windows: the worker is this program started again with
// the same command line, its standard handles, and the write end of a pipe
// whose handle value it is told (kWorkerFlag) and on which it reports
// (report.h). The worker runs in a job object that ends it, and everything
// below it, when the supervisor's handle goes: killing the supervisor kills
// the whole suite. Windows has no signals: whatever ends a process leaves
// an exit code, and a killed worker can end with any code, even 0; so the
// worker says that it ends by itself, and a worker that did not say so was
// ended.
#include <fcntl.h>
#include <io.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "options/suite_options.h"
#include "platform/utf16.h"
#include "process/process_table.h"
#include "process/subprocess.h"
#include "supervisor/heard.h"
#include "supervisor/report.h"
#include "supervisor/supervisor.h"
#include "text/text.h"

namespace suite {
namespace {

constexpr std::string_view kWorkerFlag = "--kelo_suite_report_handle=";
// How long the processes left in the worker's job may take to be gone.
constexpr DWORD kEndLimitMs = std::chrono::milliseconds(kEndLimit).count();

void report_end() { tell_supervisor(Report::kEnd, "exit"); }

// The console's Ctrl-C and Ctrl-Break reach the worker too, which ends;
// the supervisor stays to clean up after it. (A handler, unlike ignoring
// the events outright, is not inherited by the worker.)
BOOL WINAPI outlive_ctrl_c(DWORD event) {
  return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? TRUE : FALSE;
}

std::optional<int> become_worker(int& argc, char** argv) {
  const std::uint64_t value = std::strtoull(argv[1] + kWorkerFlag.size(), nullptr, 10);
  const auto handle = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(value));
  // Never handed on to a tool, whatever starts one.
  ::SetHandleInformation(handle, HANDLE_FLAG_INHERIT, 0);
  const int fd = ::_open_osfhandle(reinterpret_cast<std::intptr_t>(handle), _O_WRONLY | _O_BINARY);
  if (fd >= 0) {
    report_to(fd);
    // Every end through exit, main's return included; a process that is
    // terminated or crashes runs no exit handler.
    std::atexit(report_end);
  }
  for (int i = 1; i + 1 <= argc; ++i) argv[i] = argv[i + 1];
  --argc;
  return std::nullopt;
}

std::wstring own_program() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

// This process's command line after its program's name, exactly as it was
// given (the C runtime's rule for the first argument: up to the closing
// double quote, or to the first blank): the worker reads the same arguments.
std::wstring_view arguments_after_program(std::wstring_view line) {
  std::size_t i = 0;
  if (!line.empty() && line[0] == L'"') {
    i = line.find(L'"', 1);
    i = i == std::wstring_view::npos ? line.size() : i + 1;
  } else {
    while (i < line.size() && line[i] != L' ' && line[i] != L'\t') ++i;
  }
  while (i < line.size() && (line[i] == L' ' || line[i] == L'\t')) ++i;
  return line.substr(i);
}

// A copy of a standard handle that the worker can inherit, or none.
UniqueHandle inheritable_std_handle(DWORD which) {
  const HANDLE own = ::GetStdHandle(which);
  if (own == nullptr || own == INVALID_HANDLE_VALUE) return {};
  HANDLE copy = nullptr;
  if (!::DuplicateHandle(::GetCurrentProcess(), own, ::GetCurrentProcess(), &copy, 0, TRUE,
                         DUPLICATE_SAME_ACCESS)) {
    return {};
  }
  return UniqueHandle(copy);
}

int cannot_start(const std::string& why) {
  std::cerr << "handoff_integration: cannot start the worker: " << why << "\n";
  return 2;
}

// Ends what is left in the worker's job; the processes it ended.
std::vector<LeftoverProcess> end_leftovers(const std::optional<Job>& job) {
  if (!job) return {};
  std::vector<LeftoverProcess> left = job->running();
  if (!left.empty()) job->terminate_and_wait(kKilledAtTimeLimitExitCode, kEndLimitMs);
  return left;
}

}  // namespace

std::optional<int> supervise(int& argc, char** argv) {
  if (argc > 1 && std::string_view(argv[1]).starts_with(kWorkerFlag)) {
    return become_worker(argc, argv);
  }
  if (suite_options().in_process) {
    return std::nullopt;
  }

  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  if (!::CreatePipe(&read_end, &write_end, nullptr, 0)) {
    return cannot_start("cannot create a pipe: " + windows_error_text(::GetLastError()));
  }
  UniqueHandle reading(read_end);
  UniqueHandle writing(write_end);
  if (!::SetHandleInformation(writing.get(), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT)) {
    return cannot_start("cannot prepare a pipe: " + windows_error_text(::GetLastError()));
  }
  std::array<UniqueHandle, 3> std_handles{inheritable_std_handle(STD_INPUT_HANDLE),
                                          inheritable_std_handle(STD_OUTPUT_HANDLE),
                                          inheritable_std_handle(STD_ERROR_HANDLE)};
  ProcessRequest spawn;
  spawn.program = own_program();
  spawn.own_environment = true;
  spawn.raw_arguments = platform::utf16_from_utf8(kWorkerFlag) +
                        std::to_wstring(reinterpret_cast<std::uintptr_t>(writing.get()));
  if (const std::wstring_view rest = arguments_after_program(::GetCommandLineW()); !rest.empty()) {
    *spawn.raw_arguments += L' ';
    *spawn.raw_arguments += rest;
  }
  spawn.inherited.push_back(writing.get());
  for (std::size_t i = 0; i < 3; ++i) {
    spawn.std_handles[i] = std_handles[i].get();
    if (std_handles[i].valid()) spawn.inherited.push_back(std_handles[i].get());
  }

  // Without a job (a system that refuses one) the worker still runs; only
  // a killed supervisor would then leave it running.
  std::string job_error;
  std::optional<Job> job = Job::create(job_error);
  if (job && job->end_with_last_handle() != 0) job.reset();

  ::SetConsoleCtrlHandler(outlive_ctrl_c, TRUE);
  std::variant<StartedProcess, std::string> started = spawn_suspended(spawn);
  if (const auto* error = std::get_if<std::string>(&started)) return cannot_start(*error);
  const StartedProcess& worker = std::get<StartedProcess>(started);
  if (job && job->assign(worker.process.get()) != 0) job.reset();
  if (::ResumeThread(worker.thread.get()) == static_cast<DWORD>(-1)) {
    const DWORD error = ::GetLastError();
    ::TerminateProcess(worker.process.get(), 1);
    return cannot_start("the worker's first thread did not resume: " + windows_error_text(error));
  }
  writing.reset();
  for (UniqueHandle& handle : std_handles) handle.reset();

  Heard heard;
  char buffer[4096];
  DWORD n = 0;
  while (::ReadFile(reading.get(), buffer, sizeof buffer, &n, nullptr) && n > 0) {
    heard.take(std::string_view(buffer, n));
  }
  ::WaitForSingleObject(worker.process.get(), INFINITE);
  DWORD code = 0;
  if (!::GetExitCodeProcess(worker.process.get(), &code)) {
    // Its end cannot be told: said as such, and never taken for a pass.
    std::cout << "the suite's worker ended, but its exit code cannot be read: "
              << windows_error_text(::GetLastError()) << "\n"
              << std::flush;
    code = 1;
    heard.ended = false;
  }
  if (heard.ended) {
    // Ended by itself: it has ended its cases' processes and removed their
    // sandboxes already.
    end_leftovers(job);
    return static_cast<int>(code);
  }
  std::string said = ended_account(heard, exit_code_text(code));
  said += killed_lines(end_leftovers(job));
  said += remove_sandboxes(heard);
  std::cout << printable(said) << std::flush;
  return code != 0 ? static_cast<int>(code) : 1;
}

}  // namespace suite
