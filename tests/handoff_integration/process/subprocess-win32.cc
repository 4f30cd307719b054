// Windows process layer: the child started (spawn_suspended) with the three
// pipe ends as the only handles it inherits, put into its own job object
// before it runs, so nothing it starts escapes the job, and one reader
// thread per output stream.
#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "platform/utf16.h"
#include "process/environment.h"
#include "process/job.h"
#include "process/stream_capture.h"
#include "process/subprocess.h"

namespace suite {
namespace {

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

  DWORD wait_ms = INFINITE;
  if (request.time_limit) {
    wait_ms =
        static_cast<DWORD>(std::clamp<long long>(request.time_limit->count(), 0, INFINITE - 1));
  }
  bool killed = false;
  if (::WaitForSingleObject(process.get(), wait_ms) == WAIT_TIMEOUT) {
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
  run.exit_code = static_cast<std::int32_t>(code);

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

}  // namespace suite
