// The process layer on Windows: the one place that calls CreateProcessW
// (spawn_suspended, with the command line and the environment block it is
// given), and runs: the child started with the three pipe ends as the only
// handles it inherits, put into its own job object before it runs, so
// nothing it starts escapes the job, and one reader thread per output
// stream. The process layer's runs and the supervisor's worker both start
// here.
#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/command_line.h"
#include "platform/utf16.h"
#include "process/environment.h"
#include "process/process_table.h"
#include "process/stream_capture.h"
#include "process/subprocess.h"

namespace suite {
namespace {

// Whether `program` is the system's console host (conhost.exe).
bool is_console_host(std::string_view program) {
  constexpr std::string_view kHost = "\\conhost.exe";
  if (program.size() < kHost.size()) return false;
  const std::string_view tail = program.substr(program.size() - kHost.size());
  return std::equal(tail.begin(), tail.end(), kHost.begin(), kHost.end(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == b;
  });
}

struct AttributeList {
  std::unique_ptr<char[]> storage;
  LPPROC_THREAD_ATTRIBUTE_LIST list = nullptr;
  ~AttributeList() {
    if (list != nullptr) ::DeleteProcThreadAttributeList(list);
  }
};

// --- running

// How long to wait between attempts to cancel a reader blocked in ReadFile.
constexpr DWORD kCancelRetryMs = 10;

// Empty, or why the run's text cannot reach a Windows program unchanged: it
// takes its command line and environment as UTF-16, and text that is not
// UTF-8 would arrive with U+FFFD in place of what could not be read.
std::string unpassable_text(const ProcessRequest& request) {
  if (std::string nul = nul_in_run_text(request.args, request.env_overrides); !nul.empty()) {
    return nul;
  }
  constexpr std::string_view kWhy = " is not valid UTF-8; it would reach the program changed";
  for (std::size_t i = 0; i < request.args.size(); ++i) {
    if (!platform::utf16_from_utf8_exact(request.args[i]))
      return "argument " + std::to_string(i + 1) + std::string(kWhy);
  }
  for (const auto& [name, value] : request.env_overrides) {
    if (!platform::utf16_from_utf8_exact(name))
      return "the name of an environment variable" + std::string(kWhy);
    if (!platform::utf16_from_utf8_exact(value))
      return "environment variable " + name + std::string(kWhy);
  }
  return {};
}

struct Reader {
  explicit Reader(std::size_t cap) : bytes(cap) {}

  UniqueHandle pipe;
  StreamCapture bytes;
  bool failed = false;
  std::atomic<bool> stop{false};
  // What `bytes` has read so far, for the waiting thread to look at.
  std::atomic<std::uint64_t> total{0};
};

DWORD WINAPI reader_main(LPVOID param) {
  Reader& r = *static_cast<Reader*>(param);
  while (!r.stop.load()) {
    const std::span<char> room = r.bytes.room();
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(room.size(), MAXDWORD));
    DWORD n = 0;
    if (!::ReadFile(r.pipe.get(), room.data(), want, &n, nullptr)) {
      const DWORD error = ::GetLastError();
      // Broken pipe is end of stream; an aborted read is the grace period
      // running out. Anything else is a failed stream.
      if (error != ERROR_BROKEN_PIPE && error != ERROR_OPERATION_ABORTED) r.failed = true;
      break;
    }
    r.bytes.commit(n);
    r.total.store(r.bytes.total());
  }
  return 0;
}

// Stops a reader that is still blocked after the grace period. A cancel can
// land just before the thread enters ReadFile, so it is repeated.
void stop_reader(Reader& reader, HANDLE thread) {
  reader.stop.store(true);
  while (::WaitForSingleObject(thread, 0) == WAIT_TIMEOUT) {
    ::CancelSynchronousIo(thread);
    ::WaitForSingleObject(thread, kCancelRetryMs);
  }
}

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
  for (const auto& [name, value] : request.env_overrides) {
    overrides.emplace_back(platform::utf16_from_utf8(name), platform::utf16_from_utf8(value));
  }
  std::vector<std::wstring> merged =
      merge_environment<wchar_t>(std::move(inherited), overrides, EnvNameMatch::kIgnoreAsciiCase);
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
  if (merged.empty()) block += L'\0';
  return block;
}

std::variant<StartedProcess, std::string> spawn_suspended(const ProcessRequest& request) {
  const std::wstring program = request.program.native();
  std::wstring command_line = L"\"" + program + L"\"";  // a path holds no double quote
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
  if (!request.own_environment) environment = environment_block(request);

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
                      (environment ? CREATE_UNICODE_ENVIRONMENT : 0);
  // CreateProcessW may write to the command line and the environment: both
  // are its own copies.
  PROCESS_INFORMATION info{};
  if (!::CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr,
                        inherits ? TRUE : FALSE, flags, environment ? environment->data() : nullptr,
                        nullptr, &startup.StartupInfo, &info)) {
    std::string description = "cannot start " + platform::utf8_from_utf16(program) + ": " +
                              windows_error_text(::GetLastError());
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
  const DWORD len = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
  std::string text =
      len != 0 ? platform::utf8_from_utf16(std::wstring_view(buffer, len)) : std::string("error");
  if (buffer != nullptr) ::LocalFree(buffer);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.pop_back();
  }
  return text + " (os error " + std::to_string(code) + ")";
}

// --- running

RunOutcome run_process(const ProcessRequest& request) {
  if (std::string unpassable = unpassable_text(request); !unpassable.empty()) {
    return StartError{"cannot start " + platform::utf8_from_utf16(request.program.native()) + ": " +
                      unpassable};
  }
  // Pipes start out non-inheritable; only the child's three ends are made
  // inheritable, and CreateProcessW is told to pass exactly those.
  std::array<UniqueHandle, 3> parent_ends;  // stdin write, stdout read, stderr read
  std::array<UniqueHandle, 3> child_ends;   // stdin read, stdout write, stderr write
  for (std::size_t i = 0; i < 3; ++i) {
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    if (!::CreatePipe(&read_end, &write_end, nullptr, 0)) {
      return StartError{"cannot create a pipe: " + windows_error_text(::GetLastError())};
    }
    const bool child_reads = (i == 0);
    parent_ends[i] = UniqueHandle(child_reads ? write_end : read_end);
    child_ends[i] = UniqueHandle(child_reads ? read_end : write_end);
    if (!::SetHandleInformation(child_ends[i].get(), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT)) {
      return StartError{"cannot prepare a pipe: " + windows_error_text(::GetLastError())};
    }
  }

  ProcessRequest spawn = request;
  spawn.std_handles = {child_ends[0].get(), child_ends[1].get(), child_ends[2].get()};
  spawn.inherited.assign(spawn.std_handles.begin(), spawn.std_handles.end());
  spawn.creation_flags = CREATE_NO_WINDOW;

  std::string job_error;
  const std::optional<Job> job = Job::create(job_error);
  if (!job) return StartError{"cannot create a job object: " + job_error};

  std::variant<StartedProcess, std::string> started = spawn_suspended(spawn);
  if (auto* error = std::get_if<std::string>(&started)) return StartError{std::move(*error)};
  UniqueHandle process = std::move(std::get<StartedProcess>(started).process);
  UniqueHandle thread = std::move(std::get<StartedProcess>(started).thread);
  // Into the jobs before it runs a single instruction, so every process it
  // starts is in them too: the case's job first, so that the run's own job
  // nests inside it; a time-limit kill reaches the run's processes, the end
  // of the case everything the case started.
  const Job* outer = enclosing_job();
  DWORD error = outer != nullptr ? outer->assign(process.get()) : 0;
  if (error == 0) error = job->assign(process.get());
  if (error != 0) {
    ::TerminateProcess(process.get(), static_cast<UINT>(kKilledAtTimeLimitExitCode));
    ::WaitForSingleObject(process.get(), INFINITE);
    return StartError{"cannot put the child into a job object: " + windows_error_text(error)};
  }
  if (::ResumeThread(thread.get()) == static_cast<DWORD>(-1)) {
    // Never started: it must not be left suspended, and no run is told.
    const DWORD resume_error = ::GetLastError();
    ::TerminateJobObject(job->get(), static_cast<UINT>(kKilledAtTimeLimitExitCode));
    ::WaitForSingleObject(process.get(), INFINITE);
    return StartError{"cannot start " + platform::utf8_from_utf16(request.program.native()) +
                      ": its first thread did not resume: " + windows_error_text(resume_error)};
  }
  thread.reset();
  for (UniqueHandle& end : child_ends) end.reset();
  parent_ends[0].reset();  // the child sees end of input

  ToolRun run;
  std::array<Reader, 2> readers{Reader(request.capture_cap), Reader(request.capture_cap)};
  readers[0].pipe = std::move(parent_ends[1]);
  readers[1].pipe = std::move(parent_ends[2]);
  std::array<UniqueHandle, 2> reader_threads;
  for (std::size_t i = 0; i < 2; ++i) {
    reader_threads[i] =
        UniqueHandle(::CreateThread(nullptr, 0, reader_main, &readers[i], 0, nullptr));
    if (!reader_threads[i].valid()) {
      const DWORD error = ::GetLastError();
      ::TerminateJobObject(job->get(), static_cast<UINT>(kKilledAtTimeLimitExitCode));
      ::WaitForSingleObject(process.get(), INFINITE);
      for (std::size_t j = 0; j < i; ++j) stop_reader(readers[j], reader_threads[j].get());
      return StartError{"cannot start an output reader: " + windows_error_text(error)};
    }
  }

  // With a time limit, the wait is in two parts: up to the last stretch of
  // the limit, and that stretch, whose output is counted for a run that
  // meets the limit.
  DWORD wait_ms = INFINITE;
  DWORD window_ms = 0;
  if (request.time_limit) {
    const long long limit = std::clamp<long long>(request.time_limit->count(), 0, INFINITE - 1);
    window_ms = static_cast<DWORD>(recent_output_window(std::chrono::milliseconds(limit)).count());
    wait_ms = static_cast<DWORD>(limit) - window_ms;
  }
  bool killed = false;
  DWORD waited = ::WaitForSingleObject(process.get(), wait_ms);
  std::array<std::uint64_t, 2> totals_at_window{readers[0].total.load(), readers[1].total.load()};
  if (waited == WAIT_TIMEOUT) waited = ::WaitForSingleObject(process.get(), window_ms);
  if (waited == WAIT_TIMEOUT) {
    AtTimeLimit& seen = run.at_limit.emplace();
    seen.window = std::chrono::milliseconds(window_ms);
    seen.stdout_recent = readers[0].total.load() - totals_at_window[0];
    seen.stderr_recent = readers[1].total.load() - totals_at_window[1];
    seen.processes = read_process_tree_state(::GetProcessId(process.get()), *job);
    ::TerminateJobObject(job->get(), static_cast<UINT>(kKilledAtTimeLimitExitCode));
    killed = true;
    ::WaitForSingleObject(process.get(), INFINITE);
  }
  DWORD code = 0;
  if (!::GetExitCodeProcess(process.get(), &code)) {
    // No code is better than an invented 0: the run's end cannot be told.
    const DWORD code_error = ::GetLastError();
    for (std::size_t i = 0; i < 2; ++i) stop_reader(readers[i], reader_threads[i].get());
    return StartError{"cannot read the exit code of " +
                      platform::utf8_from_utf16(request.program.native()) + ": " +
                      windows_error_text(code_error)};
  }
  // A child that ended just at the deadline ended by itself, and the kill
  // left its exit code alone: only the kill's own code counts as a kill.
  run.timed_out = killed && code == static_cast<DWORD>(kKilledAtTimeLimitExitCode);
  if (!run.timed_out) run.at_limit.reset();
  run.exit_code = static_cast<std::int32_t>(code);
  // The run's job holds what it started, however it detached; its main
  // process has ended and left the list. The console host the system
  // started for the run's console is the system's, not the tool's: it goes
  // when the last process of that console does.
  const DWORD main_pid = ::GetProcessId(process.get());
  for (LeftoverProcess& left : job->running()) {
    if (left.pid != main_pid && !is_console_host(left.command_line)) {
      run.left_running.push_back(std::move(left));
    }
  }

  // The child has ended; give its streams the grace period to reach their
  // end, then stop whatever reader something else still holds open.
  std::array<HANDLE, 2> threads{reader_threads[0].get(), reader_threads[1].get()};
  if (::WaitForMultipleObjects(2, threads.data(), TRUE,
                               static_cast<DWORD>(kDrainGraceAfterExit.count())) == WAIT_TIMEOUT) {
    for (std::size_t i = 0; i < 2; ++i) stop_reader(readers[i], threads[i]);
  }
  hand_over_streams(run, readers[0].bytes, readers[0].failed, readers[1].bytes, readers[1].failed);
  return run;
}

std::uint64_t current_process_id() { return ::GetCurrentProcessId(); }

void copy_program_file(const std::filesystem::path& from, const std::filesystem::path& to,
                       std::error_code& error) {
  error.clear();
  // CopyFileW's handles are not inheritable, and every child of this layer
  // inherits only its listed handles, so no child can keep the copy open.
  if (!::CopyFileW(from.c_str(), to.c_str(), FALSE)) {
    error = std::error_code(static_cast<int>(::GetLastError()), std::system_category());
  }
}

// ToolRun::exit_code holds the DWORD's bits; read back as unsigned, no code
// is ever negated (0x80000000 would negate INT32_MIN).
ExitReport exit_report(std::int32_t code) {
  const auto dword = static_cast<std::uint32_t>(code);
  ExitReport report;
  report.exit = dword;
  if ((dword & 0x80000000u) == 0) {
    report.code = std::to_string(dword);
    report.text = "exit " + report.code;
    return report;
  }
  report.text = exit_code_text(dword);
  report.code = report.text.substr(std::string_view("exit code ").size());
  report.status_name = report.code;
  return report;
}

}  // namespace suite
