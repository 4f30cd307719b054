// Stand-ins for tool binaries that misbehave the way real ones do. The
// behaviour is chosen when the program is built (HOSTILE_MODE), so each
// hostile tool is a plain executable that the suite runs like any kelo:
//   never_exits      ignores termination requests and sleeps forever
//   flood            writes tens of MiB to both streams at once, then exits 0
//   dies_by_signal   kills itself with SIGKILL before doing anything
//   leaves_holder    starts a background process that keeps both output
//                    streams open for a long time, then exits 0 at once
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>

#ifndef HOSTILE_MODE
#error "HOSTILE_MODE must name the misbehaviour"
#endif

namespace {

constexpr std::size_t kFloodBytesPerStream = std::size_t{40} << 20;

void write_all(int fd, std::size_t total) {
  std::string chunk(64 * 1024, 'x');
  std::size_t written = 0;
  while (written < total) {
    const ssize_t n = ::write(fd, chunk.data(), chunk.size());
    if (n <= 0) return;
    written += static_cast<std::size_t>(n);
  }
}

}  // namespace

int main() {
  const std::string mode = HOSTILE_MODE;
  if (mode == "never_exits") {
    ::signal(SIGTERM, SIG_IGN);
    ::signal(SIGINT, SIG_IGN);
    ::signal(SIGHUP, SIG_IGN);
    for (;;) ::pause();
  }
  if (mode == "flood") {
    std::thread err([] { write_all(2, kFloodBytesPerStream); });
    write_all(1, kFloodBytesPerStream);
    err.join();
    return 0;
  }
  if (mode == "dies_by_signal") {
    ::kill(::getpid(), SIGKILL);
    return 0;
  }
  if (mode == "leaves_holder") {
    if (::fork() == 0) {
      ::sleep(30);
      ::_exit(0);
    }
    return 0;
  }
  return 3;
}
