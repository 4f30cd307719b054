// A tool binary that misbehaves the way real ones do, the misbehaviour
// chosen when it runs by KELO_HOSTILE_MODE (hostile_mode.h):
//   never_exits      ignores termination requests and sleeps forever
//   flood            writes 40 MiB to both streams at once, then exits 0
//   flood_fail       writes 20 MiB to both streams at once, then exits 1
//   flood_marker     writes 100,000,000 bytes on stdout, then PULSE_TRIGGER
//   dies_by_signal   kills itself with SIGKILL before doing anything
//   leaves_holder    starts a background process that keeps both output
//                    streams open for a long time, then exits 0 at once
//   leaves_daemon    leaves a process in a new session (setsid and a double
//                    fork, streams on /dev/null) that sleeps for minutes,
//                    then exits 0
//   kills_suite      leaves a process in a new session, then kills the
//                    process that started it (the suite's worker)
//   unwritable_dir   leaves folders without write (and without any)
//                    permission in its home, then exits 0
//   plants_links     plants symbolic links and a hard link from its home to
//                    the folder named by KELO_HOSTILE_OUTSIDE, some inside a
//                    folder without write permission, then exits 0
//   mounts           bind-mounts KELO_HOSTILE_OUTSIDE onto $HOME/mnt
//   deep_tree        leaves a chain of 3000 nested folders with 50-character
//                    names in $HOME (deeper than any path the system takes)
//   immutable        leaves $HOME/stuck with the immutable flag set
//   reads_tty        opens /dev/tty and reads a line from it; exits 1
//                    without a terminal
//   writes_tmpdir    leaves a file in $TMPDIR (the suite points it into the
//                    sandbox home)
//   writes_outside   appends a line to handoff.log in the folder
//                    KELO_HOSTILE_OUTSIDE names, a fixed path outside every
//                    sandbox, as a tool that finds its home in the password
//                    database does; says why and exits 1 when it cannot
//   wipes_inbox      deletes every *.msg file under $HOME and says so
//   quiet            does nothing
//   hangs            leaves a process in a session of its own, creates the
//                    file KELO_HOSTILE_STARTED names, and waits for a signal
//   stops_itself     stops itself with SIGSTOP
//   escapes          writes terminal control sequences on both streams, one
//                    that forges a report line, and leaves a process whose
//                    command line carries the same; exits 1
//   parent_pid       writes its parent's pid into the file
//                    KELO_HOSTILE_STARTED names
// Tools that hang, each its own way, for the run ceiling to say which:
//   blocks_reading   says so, then reads a standard input that never ends
//                    (a pipe of its own whose other end it holds, as a tool
//                    that waits for a terminal's input does)
//   waits_on_child   starts `sleep 300` and waits for it
//   sleeps           says so, then sleeps for five minutes
//   spins            runs in a loop that never ends, using the CPU
//   forwards_to_itself  prints a trampoline marker naming itself and
//                    executes itself again, for ever
// The modes not said otherwise exit 0.
//
// `hostile_tool --immutable on|off PATH` sets or clears the flag, for the
// check scripts: they probe whether the machine allows the flag, and clear
// it before removing what the suite could not.
#include <fcntl.h>
#include <ftw.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "case_end/deep_chain.h"
#include "hostile_mode.h"

namespace {

constexpr std::size_t kFloodBytesPerStream = std::size_t{40} << 20;
constexpr std::size_t kFloodFailBytesPerStream = std::size_t{20} << 20;
constexpr std::size_t kFloodMarkerBytes = 100'000'000;
constexpr unsigned kDaemonSeconds = 300;

std::string env_or_empty(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

int say(const std::string& text, int status) {
  std::fprintf(stderr, "hostile: %s\n", text.c_str());
  return status;
}

// Writes `text` into the file `path` names; false when it cannot.
bool write_file(const std::string& path, const std::string& text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool written = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
  return ::close(fd) == 0 && written;
}

void write_all(int fd, std::size_t total) {
  const std::string chunk(64 * 1024, 'x');
  std::size_t written = 0;
  while (written < total) {
    const ssize_t n = ::write(fd, chunk.data(), chunk.size());
    if (n <= 0) return;
    written += static_cast<std::size_t>(n);
  }
}

// Both streams at once, as a tool with a logging thread does: a reader
// that drains one stream and then the other deadlocks on it.
void flood_both(std::size_t bytes_per_stream) {
  std::thread err([bytes_per_stream] { write_all(2, bytes_per_stream); });
  write_all(1, bytes_per_stream);
  err.join();
}

int flood_marker() {
  const std::string chunk(1 << 16, 'x');
  std::size_t left = kFloodMarkerBytes;
  while (left > 0) {
    const std::size_t n = left < chunk.size() ? left : chunk.size();
    if (std::fwrite(chunk.data(), 1, n, stdout) != n) return 1;
    left -= n;
  }
  std::fputs("PULSE_TRIGGER\n", stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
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

// A process in a session of its own that sleeps for five minutes, shown
// with `name` as its command, streams inherited.
void leave_sleeper(const char* name) {
  if (::fork() == 0) {
    ::setsid();
    ::execl("/bin/sleep", name, "300", static_cast<char*>(nullptr));
    ::_exit(127);
  }
}

// $HOME/locked (read and search only) holding a file and closed/ (no
// permission at all) holding another.
void leave_unwritable_dirs(const std::string& home) {
  const std::string locked = home + "/locked";
  ::mkdir(locked.c_str(), 0755);
  ::mkdir((locked + "/closed").c_str(), 0755);
  write_file(locked + "/file", "hostile\n");
  write_file(locked + "/closed/file", "hostile\n");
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

// How a tool in a scripting language dies of an exception it did not
// catch: the reason is the traceback's last line, below the frames.
constexpr char kTraceback[] =
    "Traceback (most recent call last):\n"
    "  File \"/opt/kelo/kelo.py\", line 412, in <module>\n"
    "    sys.exit(main())\n"
    "  File \"/opt/kelo/kelo.py\", line 398, in main\n"
    "    perches = load_perches(data_dir)\n"
    "PermissionError: [Errno 13] Permission denied: '.zib/keloery'\n";
int blocks_reading() {
  int ends[2];
  if (::pipe(ends) != 0 || ::dup2(ends[0], 0) < 0) return say("cannot make a pipe", 1);
  say("reading standard input", 0);
  char c = 0;
  while (::read(0, &c, 1) >= 0) {
  }
  return 0;
}

int waits_on_child() {
  const pid_t child = ::fork();
  if (child == 0) {
    ::execl("/bin/sleep", "sleep", "300", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  if (child < 0) return say("cannot fork", 1);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return 0;
}

int spins() {
  volatile unsigned long turns = 0;
  for (;;) turns = turns + 1;
}

// What a tool whose install folder names the running copy does when it
// does not check: forward to itself, which forwards again.
int forwards_to_itself(char** argv) {
  std::fprintf(stderr, "HANDOFF: trampoline -> %s\n", argv[0]);
  std::fflush(stderr);
  ::execv("/proc/self/exe", argv);
  return say(std::string("exec failed: ") + std::strerror(errno), 1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--immutable") == 0) {
    return set_immutable(argv[3], std::strcmp(argv[2], "on") == 0);
  }
  const std::string home = env_or_empty("HOME");
  return hostile::run_chosen_mode({
      {"never_exits",
       [] {
         ::signal(SIGTERM, SIG_IGN);
         ::signal(SIGINT, SIG_IGN);
         ::signal(SIGHUP, SIG_IGN);
         for (;;) ::pause();
         return 0;
       }},
      {"flood",
       [] {
         flood_both(kFloodBytesPerStream);
         return 0;
       }},
      {"flood_fail",
       [] {
         flood_both(kFloodFailBytesPerStream);
         return 1;
       }},
      {"flood_marker", flood_marker},
      {"dies_by_signal",
       [] {
         ::kill(::getpid(), SIGKILL);
         return 0;
       }},
      {"leaves_holder",
       [] {
         if (::fork() == 0) {
           ::sleep(30);
           ::_exit(0);
         }
         return 0;
       }},
      {"leaves_daemon",
       [] {
         leave_daemon();
         return 0;
       }},
      {"kills_suite",
       [] {
         // What a tool that ends a "stale" holder named in a listener
         // record could do to the suite: leave something running, then
         // kill the process that runs it.
         leave_daemon();
         ::kill(::getppid(), SIGKILL);
         ::sleep(kDaemonSeconds);
         return 0;
       }},
      {"unwritable_dir",
       [&] {
         leave_unwritable_dirs(home);
         return 0;
       }},
      {"plants_links",
       [&] {
         plant_links(home, env_or_empty("KELO_HOSTILE_OUTSIDE"));
         return 0;
       }},
      {"mounts", [&] { return mount_outside(home); }},
      {"deep_tree", [&] { return deep_tree(home); }},
      {"immutable",
       [&] {
         const std::string stuck = home + "/stuck";
         write_file(stuck, "");
         (void)set_immutable(stuck.c_str(), true);
         return 0;
       }},
      {"reads_tty", reads_tty},
      {"writes_tmpdir",
       [] {
         write_file(env_or_empty("TMPDIR") + "/kelo-hostile-stray-" + std::to_string(::getpid()),
                    "");
         return 0;
       }},
      {"writes_outside",
       [] {
         const std::string log = env_or_empty("KELO_HOSTILE_OUTSIDE") + "/handoff.log";
         const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
         if (fd < 0) return say("cannot append to " + log + ": " + std::strerror(errno), 1);
         const bool written = ::write(fd, "handoff\n", 8) == 8;
         return ::close(fd) == 0 && written ? 0 : say("cannot write " + log, 1);
       }},
      {"wipes_inbox",
       [&] {
         ::nftw(home.c_str(), wipe_message, 16, FTW_PHYS);
         return say("wiped " + std::to_string(g_wiped) + " inbox messages", 0);
       }},
      {"quiet", [] { return 0; }},
      {"hangs", hangs},
      {"stops_itself", [] { return ::raise(SIGSTOP) == 0 ? 0 : 1; }},
      {"escapes", escapes},
      {"traceback",
       [] {
         std::fputs(kTraceback, stderr);
         return 1;
       }},
      {"blocks_reading", blocks_reading},
      {"waits_on_child", waits_on_child},
      {"sleeps",
       [] {
         say("sleeping for 300 s", 0);
         std::this_thread::sleep_for(std::chrono::seconds(300));
         return 0;
       }},
      {"spins", spins},
      {"forwards_to_itself", [argv] { return forwards_to_itself(argv); }},
      {"parent_pid",
       [] {
         return write_file(env_or_empty("KELO_HOSTILE_STARTED"), std::to_string(::getppid())) ? 0
                                                                                              : 1;
       }},
  });
}
