// The POSIX process layer where no ordinary run shows it: the one decoding
// of a wait status, against statuses made by real ends; what a child
// inherits from the suite (descriptors of a copy in progress, the signal
// state, no terminal); a caller whose own standard descriptors are closed;
// and a copy that would destroy its own source.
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

#include "probe/probe_protocol.h"
#include "process/probe_runs.h"
#include "process/subprocess.h"
#include "test_support/read_file.h"

namespace suite {
namespace {

namespace fs = std::filesystem;
using namespace probe_runs;
using std::chrono::milliseconds;
using std::chrono::seconds;

using test_support::read_file;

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
  const ScratchFolder dir("process_test.");
  ASSERT_FALSE(dir.path().empty()) << "cannot make a temporary folder";
  const fs::path source = dir.path() / "source";
  const fs::path copy = dir.path() / "copy";
  ASSERT_EQ(::mkfifo(source.c_str(), 0755), 0);
  const std::string program = read_file(probe()).value_or("");
  ASSERT_FALSE(program.empty());
  const ToolRun baseline = run_probe({"fds"}, seconds(60));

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
  const ToolRun during = run_probe({"fds"}, seconds(60));
  RunOutcome holder;
  std::thread holder_run([&holder] { holder = run(probe(), {"sleep", "1500"}, seconds(60)); });
  std::this_thread::sleep_for(milliseconds(300));  // let the holder start
  ::close(writer);
  copier.join();
  const RunOutcome copy_run = run(copy, {"exit", "4"}, seconds(60));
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
  const ScratchFolder dir("process_test.");
  ASSERT_FALSE(dir.path().empty()) << "cannot make a temporary folder";
  const fs::path file = dir.path() / "tool";
  const std::string content = read_file(probe()).value_or("");
  fs::copy_file(probe(), file);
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
    const std::string after = read_file(file).value_or("");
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

  const RunOutcome outcome = run(probe(), {"sigstate"}, seconds(60));

  ::pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  for (std::size_t i = 0; i < changes.size(); ++i) {
    ::sigaction(changes[i].first, &old[i], nullptr);
  }
  ASSERT_TRUE(std::holds_alternative<ToolRun>(outcome));
  EXPECT_EQ(std::get<ToolRun>(outcome).stdout_bytes, "not default:\nblocked:\n");
}

// What `work` says, run in a forked child of the test, so that what it
// changes of its process (its session, its descriptors) leaves the test's
// own alone.
template <typename Work>
std::string said_by_child(Work work) {
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child < 0) return "no fork";
  if (child == 0) {
    ::close(report[0]);
    const std::string said = work();
    (void)!::write(report[1], said.data(), said.size());
    ::_exit(0);
  }
  ::close(report[1]);
  std::string said;
  char buffer[256];
  for (ssize_t n;
       (n = retry_on_eintr([&] { return ::read(report[0], buffer, sizeof buffer); })) > 0;)
    said.append(buffer, static_cast<std::size_t>(n));
  ::close(report[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) said += " (the helper did not end cleanly)";
  return said;
}

// A tool that opens the terminal the suite was started from would be
// stopped by it (its runs are never the foreground group) and hang the case
// without a word. Each run starts in a session of its own, so it has no
// terminal to open. The check runs in a child that owns a pseudo-terminal
// as its controlling terminal, as a suite started from a shell does.
TEST(DriverSafeguardTest, ARunHasNoControllingTerminal) {
  const std::string said = said_by_child([]() -> std::string {
    // A new session, and the first terminal it opens becomes its own.
    if (::setsid() < 0) return "skip:setsid failed";
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return "skip:no pty";
    const char* name = ::ptsname(master);
    if (name == nullptr || ::open(name, O_RDWR) < 0) return "skip:cannot open the pty";
    if (::open("/dev/tty", O_RDWR) < 0) return "skip:the pty did not become the terminal";
    const RunOutcome outcome = run(probe(), {"tty"}, seconds(60));
    if (const auto* error = std::get_if<StartError>(&outcome)) return "error:" + error->description;
    return std::get<ToolRun>(outcome).stdout_bytes;
  });
  if (said.rfind("skip:", 0) == 0) GTEST_SKIP() << said.substr(5);
  ASSERT_EQ(said.rfind("tty:", 0), 0u) << said;
  EXPECT_NE(said, "tty:opened\n") << "the run could open the suite's terminal";
}

// Forks a child that does `end`, and returns the status waitpid() gives.
template <typename End>
int status_of(End end, int options = 0) {
  const pid_t child = ::fork();
  if (child == 0) {
    end();
    ::_exit(99);
  }
  int status = 0;
  EXPECT_EQ(::waitpid(child, &status, options), child);
  return status;
}

TEST(WaitStatusTest, ExitCodesAndSignalsDecode) {
  EXPECT_EQ(decode_wait_status(status_of([] { ::_exit(0); })), 0);
  EXPECT_EQ(decode_wait_status(status_of([] { ::_exit(42); })), 42);
  EXPECT_EQ(decode_wait_status(status_of([] { ::_exit(255); })), 255);
  EXPECT_EQ(decode_wait_status(status_of([] { ::raise(SIGKILL); })), -SIGKILL);
  EXPECT_EQ(decode_wait_status(status_of([] { ::raise(SIGTERM); })), -SIGTERM);
  // SIGHUP is -1: a status that reports no end must never come out as it.
  EXPECT_EQ(decode_wait_status(status_of([] { ::raise(SIGHUP); })), -SIGHUP);
}

TEST(WaitStatusTest, AStoppedProcessIsNoEnd) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::raise(SIGSTOP);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
  ASSERT_TRUE(WIFSTOPPED(status));
  EXPECT_EQ(decode_wait_status(status), std::nullopt);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
}

// POSIX programs take bytes: text that is not UTF-8 is no reason to refuse.
TEST(DriverSafeguardTest, BytesThatAreNotUtf8ReachAPosixProgramAsGiven) {
  const ToolRun run = run_probe({"arg", "caf\xE9 \xFF"}, seconds(60));
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.stdout_bytes, "arg:caf\xE9 \xFF\n");
}

// A caller started with some of 0, 1 and 2 closed (by a service manager, a
// daemon) gets its pipes on those numbers, so a child's end may already be
// the number it is to have in the child: it must still arrive there, open.
TEST(DriverSafeguardTest, AChildGetsItsPipesFromACallerWhoseStandardDescriptorsAreClosed) {
  static const struct {
    const char* name;
    std::vector<int> closed;
  } kRows[] = {
      {"0 closed", {0}},          {"0 and 1 closed", {0, 1}},      {"0 and 2 closed", {0, 2}},
      {"1 and 2 closed", {1, 2}}, {"all three closed", {0, 1, 2}},
  };
  const std::string expected = "exit 0, stdout " + std::string("stdin-bytes:0\n") +
                               probe::pattern(3, probe::kStdoutSeed) + ", stderr " +
                               probe::pattern(2, probe::kStderrSeed);
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.name);
    const std::string said = said_by_child([&row] {
      for (const int fd : row.closed) ::close(fd);
      const RunOutcome outcome = run(probe(), {"stdin", "out", "3", "err", "2"}, seconds(60));
      if (const auto* error = std::get_if<StartError>(&outcome)) return error->description;
      const ToolRun& run = std::get<ToolRun>(outcome);
      return "exit " + std::to_string(run.exit_code) + ", stdout " + run.stdout_bytes +
             ", stderr " + run.stderr_bytes;
    });
    // The probe ends with 92 when its standard input cannot be read.
    EXPECT_EQ(said, expected);
  }
}

// The same caller's own descriptors may take those numbers in any role: here
// the file both output streams go to is opened first and becomes 0 (and
// the input the next free number), as the verdict runner's would in the
// other order. Duplicated onto the child's 0 first, the input would
// replace it before it reached 1 and 2.
TEST(DriverSafeguardTest, OutputOnACallersClosedStandardNumbersStillReachesTheChild) {
  const ScratchFolder dir("process_test.");
  ASSERT_FALSE(dir.path().empty()) << "cannot make a temporary folder";
  const fs::path file = dir.path() / "output";
  static const struct {
    const char* name;
    std::vector<int> closed;
  } kRows[] = {
      {"0 closed: the output is 0", {0}},
      {"0 and 1 closed: the output is 0, the input 1", {0, 1}},
      {"all three closed: the output is 0, the input 1", {0, 1, 2}},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.name);
    const std::string said = said_by_child([&row, &file]() -> std::string {
      for (const int fd : row.closed) ::close(fd);
      const UniqueFd output(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
      const UniqueFd input(::open("/dev/null", O_RDONLY | O_CLOEXEC));
      if (output.get() != 0) return "the output did not get 0";
      ProcessRequest request{probe(), {"arg", "to the file", "stdin"}};
      request.std_fds = {input.get(), output.get(), output.get()};
      const SpawnOutcome started = spawn_process(request);
      if (const auto* error = std::get_if<std::string>(&started)) return *error;
      int status = 0;
      retry_on_eintr([&] { return ::waitpid(std::get<pid_t>(started), &status, 0); });
      return "exit " + std::to_string(decode_wait_status(status).value_or(-999)) + ", file " +
             read_file(file).value_or("");
    });
    EXPECT_EQ(said, "exit 0, file arg:to the file\nstdin-bytes:0\n");
  }
}

// A further descriptor (the supervisor's report pipe) that already has the
// number it is to have in the child reaches the child open there.
TEST(DriverSafeguardTest, AFurtherDescriptorAlreadyAtItsNumberReachesTheChild) {
  const UniqueFd null_device(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  ASSERT_TRUE(null_device.valid());
  const UniqueFd extra(::fcntl(null_device.get(), F_DUPFD_CLOEXEC, 40));
  ASSERT_TRUE(extra.valid());
  int out[2];
  ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
  UniqueFd out_read(out[0]);
  UniqueFd out_write(out[1]);
  ProcessRequest request{probe(), {"fds"}};
  request.std_fds = {null_device.get(), out_write.get(), -1};
  request.extra_fds = {{extra.get(), extra.get()}};
  const SpawnOutcome started = spawn_process(request);
  ASSERT_TRUE(std::holds_alternative<pid_t>(started)) << std::get<std::string>(started);
  out_write.reset();
  std::string said;
  char buffer[256];
  for (ssize_t n;
       (n = retry_on_eintr([&] { return ::read(out_read.get(), buffer, sizeof buffer); })) > 0;)
    said.append(buffer, static_cast<std::size_t>(n));
  int status = 0;
  ASSERT_EQ(retry_on_eintr([&] { return ::waitpid(std::get<pid_t>(started), &status, 0); }),
            std::get<pid_t>(started));
  EXPECT_EQ(decode_wait_status(status), 0);
  // Whatever else the test process was handed may be listed too.
  ASSERT_TRUE(said.starts_with("fds:") && said.ends_with("\n")) << said;
  const std::string listed = "," + said.substr(4, said.size() - 5) + ",";
  EXPECT_NE(listed.find("," + std::to_string(extra.get()) + ","), std::string::npos) << said;
}

}  // namespace
}  // namespace suite
