// Stand-ins for tool binaries that misbehave the way real ones do. The
// behaviour is chosen when the program is built (HOSTILE_MODE), so each
// hostile tool is a plain executable that the suite runs like any kelo:
//   never_exits      ignores termination requests and sleeps forever
//   flood            writes tens of MiB to both streams at once, then exits 0
//   dies_by_signal   kills itself with SIGKILL before doing anything
//   leaves_holder    starts a background process that keeps both output
//                    streams open for a long time, then exits 0 at once
//   unwritable_dir   leaves folders without write (and without any)
//                    permission in its home, then exits 0
//   plants_links     plants symbolic links and a hard link from its home to
//                    the folder named by KELO_HOSTILE_OUTSIDE, some inside a
//                    folder without write permission, then exits 0
//   leaves_daemon    leaves a process in a new session (setsid and a double
//                    fork, streams on /dev/null) that sleeps for minutes,
//                    then exits 0
//   flood_fail       writes 20 MiB to both streams at once, then exits 1
//   kills_suite      leaves a process in a new session, then kills the
//                    process that started it (the suite's worker)
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#ifndef HOSTILE_MODE
#error "HOSTILE_MODE must name the misbehaviour"
#endif

namespace {

constexpr std::size_t kFloodBytesPerStream = std::size_t{40} << 20;
constexpr std::size_t kFloodFailBytesPerStream = std::size_t{20} << 20;
constexpr unsigned kDaemonSeconds = 300;

std::string env_or_empty(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

void write_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd >= 0) {
    (void)::write(fd, "hostile\n", 8);
    ::close(fd);
  }
}

// $HOME/locked (read and search only) holding a file and closed/ (no
// permission at all) holding another.
void leave_unwritable_dirs(const std::string& home) {
  const std::string locked = home + "/locked";
  ::mkdir(locked.c_str(), 0755);
  ::mkdir((locked + "/closed").c_str(), 0755);
  write_file(locked + "/file");
  write_file(locked + "/closed/file");
  ::chmod((locked + "/closed").c_str(), 0);
  ::chmod(locked.c_str(), 0500);
}

// Links from the home to everything in the outside folder; the ones in
// locked/ sit in a folder the suite must open up before it can remove them.
void plant_links(const std::string& home, const std::string& outside) {
  if (outside.empty()) return;
  const std::string locked = home + "/locked";
  ::mkdir(locked.c_str(), 0755);
  (void)::symlink(outside.c_str(), (home + "/to-outside").c_str());
  (void)::symlink(outside.c_str(), (locked + "/to-outside").c_str());
  (void)::symlink((outside + "/sub").c_str(), (locked + "/to-sub").c_str());
  (void)::symlink((outside + "/sub/keep.txt").c_str(), (locked + "/to-file").c_str());
  (void)::link((outside + "/top.txt").c_str(), (locked + "/hard-link").c_str());
  ::chmod(locked.c_str(), 0500);
}

void leave_daemon() {
  const pid_t first = ::fork();
  if (first != 0) return;
  ::setsid();
  if (::fork() != 0) ::_exit(0);
  const int null = ::open("/dev/null", O_RDWR);
  for (int fd = 0; fd <= 2; ++fd) ::dup2(null, fd);
  ::sleep(kDaemonSeconds);
  ::_exit(0);
}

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
  if (mode == "unwritable_dir") {
    leave_unwritable_dirs(env_or_empty("HOME"));
    return 0;
  }
  if (mode == "plants_links") {
    plant_links(env_or_empty("HOME"), env_or_empty("KELO_HOSTILE_OUTSIDE"));
    return 0;
  }
  if (mode == "leaves_daemon") {
    leave_daemon();
    return 0;
  }
  if (mode == "kills_suite") {
    // What a tool that ends a "stale" holder named in a listener record
    // could do to the suite: leave something running, then kill the
    // process that runs it.
    leave_daemon();
    ::kill(::getppid(), SIGKILL);
    ::sleep(kDaemonSeconds);
    return 0;
  }
  if (mode == "flood_fail") {
    std::thread err([] { write_all(2, kFloodFailBytesPerStream); });
    write_all(1, kFloodFailBytesPerStream);
    err.join();
    return 1;
  }
  return 3;
}
