// Safeguards of the POSIX process layer that no ordinary run shows: what a child
// inherits from the suite (descriptors of a copy in progress, the signal
// state) and a copy that would destroy its own source. POSIX, like the probe.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "process/subprocess.h"

namespace suite {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

const fs::path kProbe = DRIVER_PROBE_PATH;

// `program` run to its end, with the driver's own ceiling in case it hangs.
RunOutcome run(const fs::path& program, std::vector<std::string> args) {
  return run_process(ProcessRequest{program, std::move(args), {}, std::chrono::seconds(60)});
}

ToolRun run_probe(const std::vector<std::string>& args) {
  RunOutcome outcome = run(kProbe, args);
  if (const auto* error = std::get_if<StartError>(&outcome)) {
    ADD_FAILURE() << "probe did not start: " << error->description;
    return {};
  }
  return std::get<ToolRun>(std::move(outcome));
}

// A folder of the test's own, removed with everything in it.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (fs::temp_directory_path() / "process_test.XXXXXX").native();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_all(int fd, const std::string& bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n =
        retry_on_eintr([&] { return ::write(fd, bytes.data() + done, bytes.size() - done); });
    ASSERT_GT(n, 0) << std::error_code(errno, std::generic_category()).message();
    done += static_cast<std::size_t>(n);
  }
}

// The write end of `fifo` once a reader has opened it, or -1 after 10 s
// (never blocks, so a copier that failed to open cannot hang the test).
int open_fifo_writer(const fs::path& fifo) {
  const auto give_up = std::chrono::steady_clock::now() + milliseconds(10000);
  for (;;) {
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      return fd;
    }
    if (errno != ENXIO || std::chrono::steady_clock::now() > give_up) return -1;
    std::this_thread::sleep_for(milliseconds(5));
  }
}

// The copy is fed through a FIFO, so the test decides how long the copier
// holds its descriptors open: children started meanwhile must get none of
// them. A child that kept the copy open for writing would make the exec of
// the copy fail with "text file busy" for as long as it lives.
TEST(DriverSafeguardTest, ChildStartedDuringACopyHoldsNothingOfIt) {
  const ScratchDir dir;
  ASSERT_FALSE(dir.path().empty()) << "cannot make a temporary folder";
  const fs::path source = dir.path() / "source";
  const fs::path copy = dir.path() / "copy";
  ASSERT_EQ(::mkfifo(source.c_str(), 0755), 0);
  const std::string program = read_file(kProbe);
  ASSERT_FALSE(program.empty());
  const ToolRun baseline = run_probe({"fds"});

  std::error_code copy_error;
  std::thread copier([&] { copy_program_file(source, copy, copy_error); });
  const int writer = open_fifo_writer(source);
  if (writer < 0) {
    copier.join();
    FAIL() << "the copier never opened its source: " << copy_error.message();
  }
  write_all(writer, program);
  // Once every byte has arrived the copier waits for more with both of its
  // descriptors open, until the writer is closed.
  const auto give_up = std::chrono::steady_clock::now() + milliseconds(10000);
  std::error_code size_error;
  while (fs::file_size(copy, size_error) != program.size() &&
         std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(milliseconds(5));
  }
  const ToolRun during = run_probe({"fds"});
  RunOutcome holder;
  std::thread holder_run([&holder] { holder = run(kProbe, {"sleep", "1500"}); });
  std::this_thread::sleep_for(milliseconds(300));  // let the holder start
  ::close(writer);
  copier.join();
  const RunOutcome copy_run = run(copy, {"exit", "4"});
  holder_run.join();

  EXPECT_EQ(during.stdout_bytes, baseline.stdout_bytes)
      << "a child started during the copy inherited the copier's descriptors";
  ASSERT_FALSE(copy_error) << copy_error.message();
  EXPECT_TRUE(read_file(copy) == program) << "the copy differs from its source";
  ASSERT_TRUE(std::holds_alternative<ToolRun>(copy_run))
      << std::get<StartError>(copy_run).description;
  EXPECT_EQ(std::get<ToolRun>(copy_run).exit_code, 4);
  EXPECT_TRUE(std::holds_alternative<ToolRun>(holder));
}

TEST(DriverSafeguardTest, CopyOntoItselfFailsAndLeavesTheFileWhole) {
  const ScratchDir dir;
  ASSERT_FALSE(dir.path().empty()) << "cannot make a temporary folder";
  const fs::path file = dir.path() / "tool";
  const std::string content = read_file(kProbe);
  fs::copy_file(kProbe, file);
  fs::create_hard_link(file, dir.path() / "hard-link");
  fs::create_symlink(file, dir.path() / "soft-link");
  static const struct {
    const char* name;
    const char* target;
  } kCases[] = {
      {"the same path", "tool"},
      {"the same path, spelled differently", "./tool"},
      {"a hard link to it", "hard-link"},
      {"a symbolic link to it", "soft-link"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::error_code error;
    copy_program_file(file, dir.path() / c.target, error);
    EXPECT_TRUE(error) << "copying a file onto itself succeeded";
    const std::string after = read_file(file);
    EXPECT_TRUE(after == content) << "the file was damaged: " << after.size() << " of "
                                  << content.size() << " bytes left";
  }
}

// The suite may run with signals ignored or blocked (nohup, a launcher, a
// shell, a thread of its own, its own supervisor), and it catches some
// itself; the tool must start as from a plain shell, where a repro line
// runs it: every signal at its default and nothing blocked. posix_spawn
// starts the child with the mask of the calling thread, so blocking in this
// thread is enough.
void on_signal(int) {}

TEST(DriverSafeguardTest, ChildStartsWithEverySignalAtItsDefaultAndNothingBlocked) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  struct sigaction handle {};
  handle.sa_handler = on_signal;
  sigemptyset(&handle.sa_mask);
  const std::vector<std::pair<int, const struct sigaction*>> changes{
      {SIGPIPE, &ignore}, {SIGINT, &ignore},  {SIGQUIT, &ignore},
      {SIGHUP, &ignore},  {SIGUSR2, &handle}, {SIGTERM, &handle}};
  std::vector<struct sigaction> old(changes.size());
  for (std::size_t i = 0; i < changes.size(); ++i) {
    ASSERT_EQ(::sigaction(changes[i].first, changes[i].second, &old[i]), 0);
  }
  sigset_t block;
  sigset_t old_mask;
  sigemptyset(&block);
  sigaddset(&block, SIGUSR1);
  sigaddset(&block, SIGTERM);
  sigaddset(&block, SIGCHLD);
  ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &block, &old_mask), 0);

  const RunOutcome outcome = run(kProbe, {"sigstate"});

  ::pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  for (std::size_t i = 0; i < changes.size(); ++i) {
    ::sigaction(changes[i].first, &old[i], nullptr);
  }
  ASSERT_TRUE(std::holds_alternative<ToolRun>(outcome));
  EXPECT_EQ(std::get<ToolRun>(outcome).stdout_bytes, "not default:\nblocked:\n");
}

// A tool that opens the terminal the suite was started from would be
// stopped by it (its runs are never the foreground group) and hang the case
// without a word. Each run starts in a session of its own, so it has no
// terminal to open. The check runs in a child that owns a pseudo-terminal
// as its controlling terminal, as a suite started from a shell does.
TEST(DriverSafeguardTest, ARunHasNoControllingTerminal) {
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(report[0]);
    auto say = [&](const std::string& text) {
      (void)!::write(report[1], text.data(), text.size());
      ::_exit(0);
    };
    // A new session, and the first terminal it opens becomes its own.
    if (::setsid() < 0) say("skip:setsid failed");
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) say("skip:no pty");
    const char* name = ::ptsname(master);
    if (name == nullptr || ::open(name, O_RDWR) < 0) say("skip:cannot open the pty");
    if (::open("/dev/tty", O_RDWR) < 0) say("skip:the pty did not become the terminal");
    const RunOutcome outcome = run(kProbe, {"tty"});
    if (const auto* error = std::get_if<StartError>(&outcome)) say("error:" + error->description);
    say(std::get<ToolRun>(outcome).stdout_bytes);
  }
  ::close(report[1]);
  std::string said;
  char buffer[256];
  for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;) said.append(buffer, n);
  ::close(report[0]);
  ::waitpid(child, nullptr, 0);
  if (said.rfind("skip:", 0) == 0) GTEST_SKIP() << said.substr(5);
  ASSERT_EQ(said.rfind("tty:", 0), 0u) << said;
  EXPECT_NE(said, "tty:opened\n") << "the run could open the suite's terminal";
}

}  // namespace
}  // namespace suite
