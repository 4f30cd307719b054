// The stand-in against its own records made on a loaded machine: the
// comparison judges durations against the measure of the machine's speed
// each record carries, so nothing moves; the same records without that
// measure are compared as measured, and the report says so first.
//
// Load is busy processes, pinned with this test (and so with the suites it
// starts) to the last three processors it may use: the other processors of
// the machine are left alone.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "record_set.h"
#include "suite_runs.h"

namespace compare::scenarios {
namespace {

namespace fs = std::filesystem;

constexpr int kLoadedRunsPerSide = 3;
constexpr std::size_t kPinnedProcessors = 3;
// Busy processes per pinned processor.
constexpr int kBusyPerProcessor = 4;
constexpr std::chrono::milliseconds kBurst{2};

// The last kPinnedProcessors processors this process may use.
cpu_set_t last_processors() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  sched_getaffinity(0, sizeof allowed, &allowed);
  cpu_set_t chosen;
  CPU_ZERO(&chosen);
  std::size_t taken = 0;
  for (int cpu = CPU_SETSIZE - 1; cpu >= 0 && taken < kPinnedProcessors; --cpu) {
    if (CPU_ISSET(cpu, &allowed)) {
      CPU_SET(cpu, &chosen);
      ++taken;
    }
  }
  return chosen;
}

// Pins this thread, and what it starts from now on, to `set` for its
// lifetime; puts the old affinity back at the end.
class Pinned {
 public:
  explicit Pinned(const cpu_set_t& set) {
    CPU_ZERO(&old_);
    sched_getaffinity(0, sizeof old_, &old_);
    EXPECT_EQ(sched_setaffinity(0, sizeof set, &set), 0);
  }
  Pinned(const Pinned&) = delete;
  Pinned& operator=(const Pinned&) = delete;
  ~Pinned() { sched_setaffinity(0, sizeof old_, &old_); }

 private:
  cpu_set_t old_;
};

// Processes that spin on `set` for their lifetime, each in a session of
// its own: where the scheduler shares the processor between sessions first
// (autogroups), busy threads of this test would weigh as one against each
// suite, which runs in a session of its own too.
class Load {
 public:
  explicit Load(const cpu_set_t& set) {
    for (int i = 0; i < kBusyPerProcessor * CPU_COUNT(&set); ++i) {
      const pid_t pid = ::fork();
      if (pid == 0) {
        ::setsid();
        sched_setaffinity(0, sizeof set, &set);
        // Bursts with short sleeps between: a process that wakes up is
        // given the processor before one that has been running, so plain
        // busy loops would yield to every tool run and slow none of them.
        for (;;) {
          const auto burst_end = std::chrono::steady_clock::now() + kBurst;
          while (std::chrono::steady_clock::now() < burst_end) {
          }
          ::usleep(100);
        }
      }
      EXPECT_GT(pid, 0) << "fork failed";
      if (pid > 0) pids_.push_back(pid);
    }
  }
  Load(const Load&) = delete;
  Load& operator=(const Load&) = delete;
  ~Load() {
    for (const pid_t pid : pids_) ::kill(pid, SIGKILL);
    for (const pid_t pid : pids_) ::waitpid(pid, nullptr, 0);
  }

 private:
  std::vector<pid_t> pids_;
};

std::vector<fs::path> record_side(const fs::path& root, const std::string& name) {
  std::vector<SuiteRun> runs;
  std::vector<fs::path> dirs;
  for (int k = 1; k <= kLoadedRunsPerSide; ++k) {
    dirs.push_back(root / name / std::to_string(k));
    runs.push_back({STAND_IN_SUITE, dirs.back(), {}, {}});
  }
  // A second apart, so that a timestamp the tool writes differs between
  // the records of a side, as between records made one after the other.
  const auto outcomes = record_suites(runs, root / "tmp", std::chrono::milliseconds(1100));
  for (const suite::RunOutcome& outcome : outcomes) {
    const auto* run = std::get_if<suite::ToolRun>(&outcome);
    EXPECT_TRUE(run != nullptr && run->exit_code == 0) << name << ": " << describe(outcome);
  }
  return dirs;
}

// The median of the records' measures of the machine's speed.
double machine_ms(const std::vector<fs::path>& dirs) {
  std::vector<double> measures;
  for (const fs::path& dir : dirs) {
    for (const auto& [name, record] : read_record_set(dir).cases) {
      measures.push_back(record.outcome->value("machine_ms", 0.0));
    }
  }
  std::ranges::sort(measures);
  return measures.empty() ? 0 : measures[measures.size() / 2];
}

// Copies of the records without their measures, as an earlier suite made
// them.
std::vector<fs::path> without_measure(const std::vector<fs::path>& dirs, const fs::path& root) {
  std::vector<fs::path> copies;
  for (const fs::path& dir : dirs) {
    copies.push_back(root / dir.parent_path().filename() / dir.filename());
    fs::create_directories(copies.back());
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
      std::ifstream in(entry.path());
      std::ofstream out(copies.back() / entry.path().filename());
      for (std::string line; std::getline(in, line);) {
        nlohmann::ordered_json parsed = nlohmann::ordered_json::parse(line);
        parsed.erase("machine_ms");
        out << parsed.dump() << "\n";
      }
    }
  }
  return copies;
}

TEST(UnderLoad, OwnRecordsMadeOnALoadedMachineMoveNothing) {
  const fs::path root = LOAD_RECORDS_DIR;
  fs::remove_all(root);
  fs::create_directories(root / "tmp");
  const cpu_set_t processors = last_processors();
  const Pinned pinned(processors);
  std::vector<fs::path> loaded;
  {
    const Load load(processors);
    loaded = record_side(root, "loaded");
  }
  const std::vector<fs::path> idle = record_side(root, "idle");
  // The load was real: the fixed work took far longer under it.
  EXPECT_GT(machine_ms(loaded), 1.5 * machine_ms(idle))
      << machine_ms(loaded) << " ms under load, " << machine_ms(idle) << " ms without";

  const suite::ToolRun judged = run_compare(loaded, idle);
  EXPECT_EQ(judged.exit_code, 0) << judged.stdout_bytes << judged.stderr_bytes;
  EXPECT_TRUE(read_report(judged.stdout_bytes).nothing_moved) << judged.stdout_bytes;
  EXPECT_NE(judged.stdout_bytes.find("\n  durations: judged against the machine's speed"),
            std::string::npos)
      << judged.stdout_bytes;

  // Without the measures the report says first that durations were
  // compared as measured, and why that may mislead.
  const suite::ToolRun raw =
      run_compare(without_measure(loaded, root / "raw"), without_measure(idle, root / "raw"));
  const std::string first_lines = raw.stdout_bytes.substr(0, raw.stdout_bytes.find("\ncase "));
  EXPECT_NE(first_lines.find("\n  durations: compared as measured\n"), std::string::npos)
      << raw.stdout_bytes;
  EXPECT_NE(first_lines.find("\n  warning: 6 record(s) carry no measure of the machine's speed"),
            std::string::npos)
      << raw.stdout_bytes;
}

}  // namespace
}  // namespace compare::scenarios
