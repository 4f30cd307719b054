// What the process layer's tests share: driver_probe run to its end.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/utf8_path.h"
#include "process/subprocess.h"
#include "test_support/scratch_folder.h"
#include "test_support/value_after.h"

namespace suite::probe_runs {

inline const std::filesystem::path& probe() {
  static const std::filesystem::path path = platform::path_from_utf8(DRIVER_PROBE_PATH);
  return path;
}

// `program` run to its end; without a limit a run that hangs hangs the test
// until CTest ends it.
inline RunOutcome run(const std::filesystem::path& program, std::vector<std::string> args,
                      std::optional<std::chrono::milliseconds> limit = std::nullopt) {
  return run_process(ProcessRequest{program, std::move(args), {}, limit});
}

// The probe's run; a start error fails the test and gives an empty run.
inline ToolRun run_probe(std::vector<std::string> args,
                         std::optional<std::chrono::milliseconds> limit = std::nullopt) {
  RunOutcome outcome = run(probe(), std::move(args), limit);
  if (const auto* error = std::get_if<StartError>(&outcome)) {
    ADD_FAILURE() << "probe did not start: " << error->description;
    return {};
  }
  return std::get<ToolRun>(std::move(outcome));
}

using platform::utf8_text;
using test_support::ScratchFolder;
using test_support::value_after;

}  // namespace suite::probe_runs
