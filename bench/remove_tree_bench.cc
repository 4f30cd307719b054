// Removing a sandbox should cost about what `rm -rf` costs, whatever shape
// the tool left it in. Two trees, each built afresh for every iteration and
// removed by a process of its own, once by remove_tree (remove_tree_once)
// and once by `rm -rf`:
//   deep/...  a chain of N nested folders with 50-byte names (N = 3000)
//   wide/...  one folder of M empty files (M = 100,000)
// The time is the removing process's, from its start to its exit;
// peak_rss_kb is its peak resident memory (ru_maxrss). Each runs five times
// (--repetitions=R); compare the medians. --deep_levels=N and --files=M make
// the trees smaller for the smoke run. A removal that fails or leaves the
// tree fails the run. The trees are made in TMPDIR: on a disk mounted with
// `discard` removing folders is slow for both; TMPDIR=/dev/shm shows the
// cost of the removal itself.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "case_end/deep_chain.h"
#include "process/subprocess.h"

namespace {

int g_deep_levels = suite::kDeepChainLevels;
int g_files = 100'000;
int g_repetitions = 5;
// A folder of this run's own in the temporary folder; the trees go in it.
std::string g_scratch;
// SkipWithError only marks the run in the report; the exit status is what
// the smoke test sees, so every failed run is also counted here.
std::atomic<int> g_failed_runs{0};

std::string error_text(const std::string& what) { return what + ": " + std::strerror(errno); }

// A chain of g_deep_levels folders in the new folder `tree`. "" or the error.
std::string build_deep(const std::string& tree) {
  if (::mkdir(tree.c_str(), 0700) != 0) return error_text("mkdir " + tree);
  const int bottom = suite::make_deep_chain(tree, g_deep_levels);
  if (bottom < 0) return error_text("building the chain");
  ::close(bottom);
  return {};
}

// g_files empty files in the new folder `tree`. "" or the error.
std::string build_wide(const std::string& tree) {
  if (::mkdir(tree.c_str(), 0700) != 0) return error_text("mkdir " + tree);
  const int fd = ::open(tree.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return error_text("open " + tree);
  std::string error;
  for (int i = 0; i < g_files && error.empty(); ++i) {
    const std::string name = "file-" + std::to_string(i);
    const int file = ::openat(fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (file < 0) error = error_text("creating " + name);
    if (file >= 0) ::close(file);
  }
  ::close(fd);
  return error;
}

struct Removal {
  double seconds = 0;
  long peak_kb = 0;
  int status = 0;
};

// Runs `args` (args[0] looked up on PATH) and waits for it. "" or the error.
//
// Started by fork, not vfork or posix_spawn: the kernel keeps the peak
// resident size of the memory a process had before execve in its
// ru_maxrss, and a vfork child has this whole process's. A forked copy only
// holds the anonymous pages copied with it, well under what rm needs.
std::string run(const std::vector<std::string>& args, Removal& removal) {
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid < 0) return error_text("fork");
  if (pid == 0) {
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  rusage usage{};
  if (suite::retry_on_eintr([&] { return ::wait4(pid, &removal.status, 0, &usage); }) < 0) {
    return error_text("wait4");
  }
  removal.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  removal.peak_kb = usage.ru_maxrss;  // kilobytes on Linux
  return {};
}

void fail(benchmark::State& state, const std::string& why) {
  ++g_failed_runs;
  state.SkipWithError(why.c_str());
}

enum class Shape { kDeep, kWide };
enum class Remover { kRemoveTree, kRmRf };

void BM_Remove(benchmark::State& state, Shape shape, Remover remover) {
  // A tree of its own, should an earlier run have failed and left its tree.
  static int runs = 0;
  const std::string tree = g_scratch + "/tree-" + std::to_string(++runs);
  const std::vector<std::string> args = remover == Remover::kRemoveTree
                                            ? std::vector<std::string>{REMOVE_TREE_ONCE, tree}
                                            : std::vector<std::string>{"rm", "-rf", "--", tree};
  for (auto _ : state) {
    const std::string built = shape == Shape::kDeep ? build_deep(tree) : build_wide(tree);
    if (!built.empty()) {
      fail(state, built);
      break;
    }
    Removal removal;
    if (const std::string error = run(args, removal); !error.empty()) {
      fail(state, error);
      break;
    }
    struct stat st {};
    if (removal.status != 0 || ::lstat(tree.c_str(), &st) == 0) {
      fail(state, args[0] + " did not remove the tree");
      break;
    }
    state.SetIterationTime(removal.seconds);
    state.counters["peak_rss_kb"] = static_cast<double>(removal.peak_kb);
  }
}

// Reads --name=<number> into `value`; false when `arg` is another flag.
bool number_flag(std::string_view arg, std::string_view name, int& value) {
  if (arg.substr(0, name.size()) != name) return false;
  value = std::atoi(arg.data() + name.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int kept_args = 1;
  for (int i = 1; i < argc; ++i) {
    if (!number_flag(argv[i], "--deep_levels=", g_deep_levels) &&
        !number_flag(argv[i], "--files=", g_files) &&
        !number_flag(argv[i], "--repetitions=", g_repetitions)) {
      argv[kept_args++] = argv[i];
    }
  }
  argc = kept_args;
  const char* tmp = std::getenv("TMPDIR");
  std::string scratch =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/remove_tree_bench-XXXXXX";
  if (::mkdtemp(scratch.data()) == nullptr) {
    std::perror("remove_tree_bench: mkdtemp");
    return 1;
  }
  g_scratch = scratch;

  const struct {
    const char* name;
    Shape shape;
    Remover remover;
  } kRuns[] = {
      {"deep/remove_tree", Shape::kDeep, Remover::kRemoveTree},
      {"deep/rm_rf", Shape::kDeep, Remover::kRmRf},
      {"wide/remove_tree", Shape::kWide, Remover::kRemoveTree},
      {"wide/rm_rf", Shape::kWide, Remover::kRmRf},
  };
  for (const auto& r : kRuns) {
    benchmark::RegisterBenchmark(r.name, BM_Remove, r.shape, r.remover)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(g_repetitions);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const std::size_t runs = benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // A failed run may have left its tree; the scratch folder goes either way.
  Removal cleanup;
  if (!run({"rm", "-rf", "--", g_scratch}, cleanup).empty() || cleanup.status != 0) {
    (void)std::fprintf(stderr, "remove_tree_bench: cannot remove %s\n", g_scratch.c_str());
  }
  if (runs == 0 || g_failed_runs != 0) {
    (void)std::fprintf(stderr, "remove_tree_bench: %zu benchmark(s) ran, %d failed\n", runs,
                       g_failed_runs.load());
    return 1;
  }
  return 0;
}
