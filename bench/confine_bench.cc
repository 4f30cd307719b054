// What confinement costs a tool run: the same `kelo --version`, started
// through the process layer directly and through suite_confine as a
// confined case run is (confined_run.h), taking turns so both see the same
// load, in one run. Prints the median and the 90th percentile of each and
// the median's difference.
//   confine_bench [--runs=N]   (N each, default 200)
// Exits 1 when a run fails, 77 when this system cannot confine.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <variant>
#include <vector>

#include "confine/confine.h"
#include "confine/confined_run.h"
#include "events/case_events.h"
#include "platform/utf8_path.h"
#include "process/subprocess.h"
#include "test_support/scratch_folder.h"

namespace {

using Clock = std::chrono::steady_clock;

// Microseconds of one run of `request`, or -1 when it failed.
double run_once(const suite::ProcessRequest& request) {
  const Clock::time_point start = Clock::now();
  const suite::RunOutcome outcome = suite::run_process(request);
  const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
  const auto* run = std::get_if<suite::ToolRun>(&outcome);
  return run != nullptr && run->exit_code == 0 ? us : -1;
}

double at(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1))];
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 200;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--runs=", 7) == 0) runs = std::max(1, std::atoi(argv[i] + 7));
  }
  if (const std::string why = suite::confinement_unavailable(); !why.empty()) {
    std::printf("confine_bench: cannot confine here: %s\n", why.c_str());
    return 77;
  }
  const suite::CaseScope scope("confine_bench", "kelo_version");
  const test_support::ScratchFolder home("kelo_confine_bench_");
  suite::announce_sandbox_made(home.path());
  suite::ProcessRequest direct;
  direct.program = platform::path_from_utf8(KELO_PATH);
  direct.args = {"--version"};
  direct.env_overrides = {{"HOME", platform::utf8_text(home.path())}};
  suite::ProcessRequest confined = direct;
  suite::confine_run(confined);
  if (confined.program == direct.program) {
    std::printf("confine_bench: the run was not confined\n");
    return 1;
  }
  std::vector<double> plain;
  std::vector<double> through;
  for (int i = 0; i < runs; ++i) {
    const double a = run_once(direct);
    const double b = run_once(confined);
    if (a < 0 || b < 0) {
      std::printf("confine_bench: run %d failed (%s)\n", i + 1, a < 0 ? "direct" : "confined");
      return 1;
    }
    plain.push_back(a);
    through.push_back(b);
  }
  const double plain_median = at(plain, 0.5);
  const double confined_median = at(through, 0.5);
  std::printf("kelo --version, %d runs each, taking turns\n", runs);
  std::printf("  direct    median %8.0f us   p90 %8.0f us\n", plain_median, at(plain, 0.9));
  std::printf("  confined  median %8.0f us   p90 %8.0f us\n", confined_median, at(through, 0.9));
  std::printf("  cost of confinement per run (median): %+.0f us\n", confined_median - plain_median);
  return 0;
}
