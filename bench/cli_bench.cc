// The tool parses its command line on every start, and hook handlers run on
// every action of the agent host: parsing is start-up cost paid constantly.
// Each vector is parsed with the partial tree (what parse_command_line
// does) and with the whole tree, in one run; the medians compare them.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <variant>
#include <vector>

#include "cli/cli.h"
#include "cli/parse_internal.h"

namespace {

const std::vector<std::string> kWhoami = {"kelo", "whoami"};
const std::vector<std::string> kPoll = {"kelo",
                                        "poll",
                                        "alpha",
                                        "watch",
                                        "--setup",
                                        "--live",
                                        "--psyche",
                                        "--timeout",
                                        "700",
                                        "--session-id",
                                        "0b7d2c1e-5f3a-4c1b-9a8e-2d4f6a8c0e1f",
                                        "--pulse-interval",
                                        "30",
                                        "--parent",
                                        "quiro",
                                        "--once"};
const std::vector<std::string> kPsycheWrapper = {"kelo", "_psyche-wrapper", "quiro", "480",
                                                 "30",   "quiro-session",   "1"};
const std::vector<std::string> kAmendSignoff = {
    "kelo", "live", "amend-signoff", "quiro", "fixed", "the", "--verbose", "path", "again"};
const std::vector<std::string> kHelp = {"kelo", "--help"};

constexpr int kRepetitions = 15;

// SkipWithError only marks the run in the report; the program's exit status
// is what the smoke test sees, so an unexpected outcome is also counted here.
std::atomic<int> g_unexpected_outcomes{0};

void BM_Parse(benchmark::State& state, const std::vector<std::string>* words, cli::TreeMode mode,
              bool expect_record) {
  for (auto _ : state) {
    cli::ParseOutcome outcome = cli::parse_command_line(*words, mode);
    benchmark::DoNotOptimize(outcome);
    if (expect_record != std::holds_alternative<cli::Cli>(outcome)) {
      ++g_unexpected_outcomes;
      state.SkipWithError("unexpected outcome");
      break;
    }
  }
}

void BM_Render(benchmark::State& state) {
  const cli::ParseOutcome outcome = cli::parse_command_line(kPoll);
  const cli::Cli& parsed = std::get<cli::Cli>(outcome);
  for (auto _ : state) {
    std::string line = cli::render(parsed);
    benchmark::DoNotOptimize(line);
  }
}

void register_parse(const char* name, const std::vector<std::string>* words, bool expect_record) {
  for (const auto& [mode, label] :
       {std::pair{cli::TreeMode::kPartial, "partial"}, std::pair{cli::TreeMode::kWhole, "whole"}}) {
    benchmark::RegisterBenchmark((std::string("parse/") + name + "/" + label).c_str(), BM_Parse,
                                 words, mode, expect_record)
        ->Unit(benchmark::kMicrosecond)
        ->Repetitions(kRepetitions)
        ->ReportAggregatesOnly(true);
  }
}

}  // namespace

int main(int argc, char** argv) {
  register_parse("whoami", &kWhoami, true);
  register_parse("poll_full", &kPoll, true);
  register_parse("psyche_wrapper_6", &kPsycheWrapper, true);
  register_parse("live_amend_signoff_trailing", &kAmendSignoff, true);
  register_parse("help", &kHelp, false);
  benchmark::RegisterBenchmark("render/poll_full", BM_Render)
      ->Unit(benchmark::kMicrosecond)
      ->Repetitions(kRepetitions)
      ->ReportAggregatesOnly(true);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const std::size_t runs = benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (runs == 0) {
    std::fprintf(stderr, "cli_bench: no benchmark ran\n");
    return 1;
  }
  if (g_unexpected_outcomes != 0) {
    std::fprintf(stderr, "cli_bench: %d run(s) parsed to an unexpected outcome\n",
                 g_unexpected_outcomes.load());
    return 1;
  }
  return 0;
}
