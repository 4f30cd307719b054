#include <sys/wait.h>
#include <unistd.h>

#include <exception>

#include "test_support/in_child.h"

namespace test_support {

std::string in_child(const std::function<std::string()>& body) {
  int report[2];
  if (::pipe(report) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(report[0]);
    ::close(report[1]);
    return "cannot fork";
  }
  if (child == 0) {
    ::close(report[0]);
    std::string text;
    // Nothing may unwind out of the child into the parent's test run.
    try {
      text = body();
    } catch (const std::exception& e) {
      text = std::string("exception: ") + e.what();
    }
    for (std::size_t sent = 0; sent < text.size();) {
      const ssize_t n = ::write(report[1], text.data() + sent, text.size() - sent);
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(report[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  ::close(report[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) text += "the child crashed\n";
  return text;
}

}  // namespace test_support
