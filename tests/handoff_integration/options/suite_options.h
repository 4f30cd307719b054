// The suite's own options, from its six variables: read and checked once,
// at the start of main, before the supervisor or any case; settable by
// tests, which never read the environment of whoever runs them.
//
//   KELO_SUITE_KEEP        1: failing cases keep their sandboxes and write
//                          each run's output into them
//   KELO_SUITE_IN_PROCESS  1: the cases run in the suite's own process,
//                          without the supervisor (for a debugger)
//   KELO_SUITE_RECORD      a folder: every case writes a record of its runs
//   KELO_SUITE_RUN_LIMIT   seconds a run without a limit of its own may
//                          take (default 60, 0: no ceiling)
//   KELO_SUITE_CONFINE     0: tool runs are not confined to their
//                          sandboxes (confine/confined_run.h); 1 or empty:
//                          they are, where the system can
//   KELO_SUITE_WRITABLE    a folder confined tool runs may write as well as
//                          their sandboxes (a check that wants a word from
//                          the tool it runs the suite on)
//
// A value the suite does not know stops it at start with exit status 2 and
// a message that names the variable and what it accepts, rather than being
// taken for something else. Only the two folders take any text.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace suite {

inline constexpr const char* kKeepVariable = "KELO_SUITE_KEEP";
inline constexpr const char* kInProcessVariable = "KELO_SUITE_IN_PROCESS";
inline constexpr const char* kRecordVariable = "KELO_SUITE_RECORD";
inline constexpr const char* kRunLimitVariable = "KELO_SUITE_RUN_LIMIT";
inline constexpr const char* kConfineVariable = "KELO_SUITE_CONFINE";
inline constexpr const char* kWritableVariable = "KELO_SUITE_WRITABLE";

inline constexpr std::chrono::seconds kDefaultRunCeiling{60};

struct SuiteOptions {
  bool keep_failed_sandboxes = false;
  bool in_process = false;
  std::optional<std::filesystem::path> record_folder;
  // Nothing: no ceiling.
  std::optional<std::chrono::seconds> run_ceiling = kDefaultRunCeiling;
  bool confine_tool_runs = true;
  std::optional<std::filesystem::path> also_writable;
};

// The options `lookup` (a variable's value, or nothing when unset) gives,
// and a message for each variable whose value is none the suite knows, in
// the order of the list above.
struct ReadOptions {
  SuiteOptions options;
  std::vector<std::string> problems;
};
using VariableLookup = std::function<std::optional<std::string>(const char* name)>;
ReadOptions read_suite_options(const VariableLookup& lookup);

// The options in force: the defaults until set_suite_options().
const SuiteOptions& suite_options();
void set_suite_options(SuiteOptions options);

// For main: reads the process's environment and sets the options; on a
// problem writes "handoff_integration: <message>" to `errors` for each and
// returns the exit status 2.
std::optional<int> take_options_from_environment(std::ostream& errors);

// For tests: the options in force while it lives, then the earlier ones.
class ScopedSuiteOptions {
 public:
  explicit ScopedSuiteOptions(SuiteOptions options);
  ~ScopedSuiteOptions();
  ScopedSuiteOptions(const ScopedSuiteOptions&) = delete;
  ScopedSuiteOptions& operator=(const ScopedSuiteOptions&) = delete;

 private:
  SuiteOptions earlier_;
};

}  // namespace suite
