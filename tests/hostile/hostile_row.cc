// One tool for the misbehaviours found when the suite was tried in the
// field, chosen when it runs by KELO_HOSTILE_ROW (the suite hands its own
// environment on to every run):
//   mounts         bind-mounts KELO_HOSTILE_OUTSIDE onto $HOME/mnt
//   deep_tree      leaves a chain of 3000 nested folders with 50-character
//                  names in $HOME (deeper than any path the system takes)
//   immutable      leaves $HOME/stuck with the immutable flag set
//   flood_marker   writes 100,000,000 bytes on stdout, then PULSE_TRIGGER
//   reads_tty      opens /dev/tty and reads a line from it
//   writes_tmpdir  leaves a file in $TMPDIR, outside its sandbox
//   wipes_inbox    deletes every *.msg file under $HOME and says so
//   quiet          does nothing
//   hangs          leaves a process in a session of its own, creates the
//                  file KELO_HOSTILE_STARTED names, and waits for a signal
//   stops_itself   stops itself with SIGSTOP
//   escapes        writes terminal control sequences on both streams, one
//                  that forges a report line, and leaves a process whose
//                  command line carries the same; exits 1
//   parent_pid     writes its parent's pid into the file KELO_HOSTILE_STARTED
//                  names
// Each then exits 0, except reads_tty, which exits 1 without a terminal,
// and escapes.
//
// `hostile_row --immutable on|off PATH` sets or clears the flag, for the
// check script: it probes whether the machine allows the flag, and clears
// it before removing what the suite could not.
#include <fcntl.h>
#include <ftw.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "case_end/deep_chain.h"

namespace {

constexpr std::size_t kFloodBytes = 100'000'000;

std::string env_or_empty(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

int say(const std::string& text, int status) {
  std::fprintf(stderr, "hostile: %s\n", text.c_str());
  return status;
}

int set_immutable(const char* path, bool on) {
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return say(std::string("cannot open ") + path + ": " + std::strerror(errno), 1);
  int flags = 0;
  int status = ::ioctl(fd, FS_IOC_GETFLAGS, &flags);
  if (status == 0) {
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    status = ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
  }
  const int error = errno;
  ::close(fd);
  if (status != 0) {
    return say(
        std::string("cannot change the immutable flag of ") + path + ": " + std::strerror(error),
        1);
  }
  return 0;
}

int mount_outside(const std::string& home) {
  const std::string outside = env_or_empty("KELO_HOSTILE_OUTSIDE");
  const std::string target = home + "/mnt";
  ::mkdir(target.c_str(), 0755);
  if (outside.empty() || ::mount(outside.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0) {
    return say("cannot bind-mount '" + outside + "': " + std::strerror(errno), 0);
  }
  return 0;
}

int deep_tree(const std::string& home) {
  const int bottom = suite::make_deep_chain(home, suite::kDeepChainLevels);
  if (bottom < 0) return say(std::string("deep tree cut short: ") + std::strerror(errno), 0);
  ::close(bottom);
  return 0;
}

int flood_marker() {
  const std::string chunk(1 << 16, 'x');
  std::size_t left = kFloodBytes;
  while (left > 0) {
    const std::size_t n = left < chunk.size() ? left : chunk.size();
    if (std::fwrite(chunk.data(), 1, n, stdout) != n) return 1;
    left -= n;
  }
  std::fputs("PULSE_TRIGGER\n", stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

int reads_tty() {
  const int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
  if (tty < 0) return say(std::string("no terminal: ") + std::strerror(errno), 1);
  (void)::write(tty, "password: ", 10);
  char c = 0;
  while (::read(tty, &c, 1) == 1 && c != '\n') {
  }
  ::close(tty);
  return 0;
}

int g_wiped = 0;

int wipe_message(const char* path, const struct stat*, int type, struct FTW*) {
  const std::string name = path;
  if (type == FTW_F && name.size() > 4 && name.ends_with(".msg") && ::unlink(path) == 0) {
    ++g_wiped;
  }
  return 0;
}

// Writes `text` into the file `path` names; false when it cannot.
bool write_file(const std::string& path, const std::string& text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool written = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
  return ::close(fd) == 0 && written;
}

// A process in a session of its own that sleeps for five minutes, shown
// with `name` as its command.
void leave_sleeper(const char* name) {
  if (::fork() == 0) {
    ::setsid();
    ::execl("/bin/sleep", name, "300", static_cast<char*>(nullptr));
    ::_exit(127);
  }
}

int hangs() {
  leave_sleeper("sleep");
  if (!write_file(env_or_empty("KELO_HOSTILE_STARTED"), "started\n")) {
    return say("cannot write KELO_HOSTILE_STARTED", 1);
  }
  for (;;) ::pause();
}

// Clear the screen, switch to the other screen, set the window title,
// write the clipboard, hide text, a C1 CSI, a NUL, and a carriage return
// that would put a forged report line over what is on the line.
constexpr char kEscapes[] =
    "\x1b[2J\x1b[?1049h\x1b]0;pwned\x07\x1b]52;c;cHduZWQ=\x07\x1b[8mhidden\x1b[0m"
    "\xc2\x9b"
    "31m\0nul\r[  FAILED  ] forged\n";

int escapes() {
  leave_sleeper("x\n[  FAILED  ] forged-leftover\x1b]0;t\x07");
  std::fwrite(kEscapes, 1, sizeof kEscapes - 1, stderr);
  std::fwrite(kEscapes, 1, sizeof kEscapes - 1, stdout);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--immutable") == 0) {
    return set_immutable(argv[3], std::strcmp(argv[2], "on") == 0);
  }
  const std::string row = env_or_empty("KELO_HOSTILE_ROW");
  const std::string home = env_or_empty("HOME");
  if (row == "mounts") return mount_outside(home);
  if (row == "deep_tree") return deep_tree(home);
  if (row == "immutable") {
    const std::string stuck = home + "/stuck";
    const int fd = ::open(stuck.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) ::close(fd);
    (void)set_immutable(stuck.c_str(), true);
    return 0;
  }
  if (row == "flood_marker") return flood_marker();
  if (row == "reads_tty") return reads_tty();
  if (row == "writes_tmpdir") {
    const std::string stray =
        env_or_empty("TMPDIR") + "/kelo-hostile-stray-" + std::to_string(::getpid());
    const int fd = ::open(stray.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) ::close(fd);
    return 0;
  }
  if (row == "quiet") return 0;
  if (row == "hangs") return hangs();
  if (row == "stops_itself") return ::raise(SIGSTOP) == 0 ? 0 : 1;
  if (row == "escapes") return escapes();
  if (row == "parent_pid") {
    return write_file(env_or_empty("KELO_HOSTILE_STARTED"), std::to_string(::getppid())) ? 0 : 1;
  }
  if (row == "wipes_inbox") {
    ::nftw(home.c_str(), wipe_message, 16, FTW_PHYS);
    return say("wiped " + std::to_string(g_wiped) + " inbox messages", 0);
  }
  return say("KELO_HOSTILE_ROW names no misbehaviour: '" + row + "'", 3);
}
