#include "supervisor/report.h"

#include <cerrno>
#include <string>

#include "case_end/repro.h"
#include "text/text.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>

#include "process/subprocess.h"
#endif

namespace suite {
namespace {

int g_fd = -1;

#ifdef _WIN32
// The C runtime's write is never interrupted by a signal.
int write_retrying(int fd, const char* data, std::size_t size) {
  return ::_write(fd, data, static_cast<unsigned>(size));
}
#else
ssize_t write_retrying(int fd, const char* data, std::size_t size) {
  return retry_on_eintr([&] { return ::write(fd, data, size); });
}
#endif

char letter(Report kind) {
  switch (kind) {
    case Report::kCase:
      return 'C';
    case Report::kBegin:
      return 'B';
    case Report::kRun:
      return 'R';
    case Report::kSandbox:
      return 'S';
    case Report::kRemoved:
      return 'X';
    case Report::kEnd:
      return 'E';
  }
  return '?';
}

}  // namespace

void report_to(int fd) { g_fd = fd; }

void tell_supervisor(Report kind, std::string_view text) {
  if (g_fd < 0) return;
  std::string line(1, letter(kind));
  line += ' ';
  // One line a report. A path may hold any byte but NUL, line breaks
  // included, and the supervisor must get it back exactly to remove it:
  // backslash and line feed are escaped, and Heard::take undoes that.
  for (const char c : text) {
    if (c == '\\') {
      line += "\\\\";
    } else if (c == '\n') {
      line += "\\n";
    } else {
      line += c;
    }
  }
  line += '\n';
  for (std::size_t done = 0; done < line.size();) {
    const auto n = write_retrying(g_fd, line.data() + done, line.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

void SupervisorReport::case_begins(const CurrentCase& now) {
  runs_ = 0;
  tell_supervisor(Report::kCase, now.suite + "." + now.name);
}

void SupervisorReport::sandbox_made(const std::filesystem::path& sandbox) {
  tell_supervisor(Report::kSandbox, path_env_value(sandbox));
}

void SupervisorReport::sandbox_gone(const std::filesystem::path& sandbox) {
  tell_supervisor(Report::kRemoved, path_env_value(sandbox));
}

void SupervisorReport::run_begins(const ProcessRequest& request) {
  tell_supervisor(Report::kBegin, repro_command(request));
}

void SupervisorReport::run_ended(const RunEnded& run) {
  if (!current_case()) return;
  tell_supervisor(Report::kRun,
                  repro_line(run.request, ++runs_, run_ending(run.outcome), run.duration));
}

}  // namespace suite
