#include "supervisor/report.h"

#include <cerrno>
#include <string>

#ifdef _WIN32
#include <io.h>
#define write _write
#else
#include <unistd.h>
#endif

namespace suite {
namespace {

int g_fd = -1;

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
  // One line a report; a line break inside the text would start another.
  for (const char c : text) line += (c == '\n' || c == '\r') ? ' ' : c;
  line += '\n';
  for (std::size_t done = 0; done < line.size();) {
    const auto n = ::write(g_fd, line.data() + done, static_cast<unsigned>(line.size() - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace suite
