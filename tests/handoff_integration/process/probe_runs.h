// What the process layer's tests share: driver_probe run to its end, and a
// folder of a test's own.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

#include "process/subprocess.h"

namespace suite::probe_runs {

// A path as the build hands it over (UTF-8), and back, for messages.
inline std::filesystem::path path_of(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}
inline std::string utf8_of(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

inline const std::filesystem::path& probe() {
  static const std::filesystem::path path = path_of(DRIVER_PROBE_PATH);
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

// The number after `key` in the probe's output, or -1.
inline long value_after(const std::string& text, const std::string& key) {
  const std::size_t at = text.find(key);
  if (at == std::string::npos) return -1;
  return std::strtol(text.c_str() + at + key.size(), nullptr, 10);
}

// A folder of the test's own, removed with everything in it.
class ScratchDir {
 public:
  ScratchDir() {
    static int made = 0;
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
      const std::filesystem::path candidate =
          base /
          ("process_test." + std::to_string(current_process_id()) + "." + std::to_string(made++));
      std::error_code error;
      if (std::filesystem::create_directory(candidate, error)) path_ = candidate;
    }
  }
  ~ScratchDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  // Empty when no folder could be made.
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace suite::probe_runs
