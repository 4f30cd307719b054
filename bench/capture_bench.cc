// A tool that writes a lot should cost the suite little. The same writer,
// `head -c N /dev/zero`, once piped into `cat >/dev/null` (the rate a plain
// pipe reaches on this machine) and once captured by the driver, in one run:
//   pipe_to_cat           the reference
//   driver_capture/all    every byte stored (the cap raised to N)
//   driver_capture/capped the default cap: 64 MiB stored, the rest drained
// N is 1 GB unless --capture_bytes=N says otherwise.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

#include "process/stream_capture.h"
#include "process/subprocess.h"

namespace {

namespace fs = std::filesystem;

std::size_t g_bytes = 1'000'000'000;
// SkipWithError only marks the run in the report; the exit status is what
// the smoke test sees, so every failed run is also counted here.
std::atomic<int> g_failed_runs{0};

// The first `name` on PATH that this process may run.
fs::path on_path(std::string_view name) {
  const char* path = std::getenv("PATH");
  std::string_view dirs = path != nullptr ? path : "/usr/bin:/bin";
  while (!dirs.empty()) {
    const std::size_t colon = dirs.find(':');
    const fs::path candidate = fs::path(dirs.substr(0, colon)) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    dirs = colon == std::string_view::npos ? std::string_view() : dirs.substr(colon + 1);
  }
  return fs::path(name);
}

// Runs `request` once per iteration; `check` judges each run.
template <typename Check>
void run_each(benchmark::State& state, const suite::ProcessRequest& request, Check check) {
  for (auto _ : state) {
    suite::RunOutcome outcome = suite::run_process(request);
    if (const auto* error = std::get_if<suite::StartError>(&outcome)) {
      ++g_failed_runs;
      state.SkipWithError(error->description.c_str());
      break;
    }
    const suite::ToolRun& run = std::get<suite::ToolRun>(outcome);
    if (const char* wrong = run.exit_code != 0 ? "the writer failed" : check(run)) {
      ++g_failed_runs;
      state.SkipWithError(wrong);
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * g_bytes));
}

void BM_PipeToCat(benchmark::State& state) {
  suite::ProcessRequest request;
  request.program = "/bin/sh";
  request.args = {"-c", "head -c " + std::to_string(g_bytes) + " /dev/zero | cat >/dev/null"};
  run_each(state, request, [](const suite::ToolRun& run) -> const char* {
    return run.stdout_bytes.empty() ? nullptr : "cat wrote to the pipe";
  });
}

void BM_DriverCapture(benchmark::State& state, bool store_all) {
  suite::ProcessRequest request;
  request.program = on_path("head");
  request.args = {"-c", std::to_string(g_bytes), "/dev/zero"};
  if (store_all) request.capture_cap = g_bytes;
  // Past the cap the capture holds its cap and the note of what it cut.
  const std::size_t kept =
      g_bytes <= request.capture_cap
          ? g_bytes
          : request.capture_cap +
                suite::capture_cut_note(g_bytes - request.capture_cap, g_bytes).size();
  run_each(state, request, [&](const suite::ToolRun& run) -> const char* {
    if (run.stdout_bytes.size() != kept) return "wrong number of bytes stored";
    if (run.stdout_cut != (g_bytes > kept)) return "wrong cut flag";
    return nullptr;
  });
}

}  // namespace

int main(int argc, char** argv) {
  constexpr std::string_view kBytesFlag = "--capture_bytes=";
  int kept_args = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.substr(0, kBytesFlag.size()) == kBytesFlag) {
      g_bytes = std::strtoull(argv[i] + kBytesFlag.size(), nullptr, 10);
    } else {
      argv[kept_args++] = argv[i];
    }
  }
  argc = kept_args;

  for (auto* b : {benchmark::RegisterBenchmark("pipe_to_cat", BM_PipeToCat),
                  benchmark::RegisterBenchmark("driver_capture/all", BM_DriverCapture, true),
                  benchmark::RegisterBenchmark("driver_capture/capped", BM_DriverCapture, false)}) {
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const std::size_t runs = benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (runs == 0 || g_failed_runs != 0) {
    std::fprintf(stderr, "capture_bench: %zu benchmark(s) ran, %d failed\n", runs,
                 g_failed_runs.load());
    return 1;
  }
  return 0;
}
