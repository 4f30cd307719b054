#include "options/suite_options.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "platform/utf8_path.h"

namespace suite {
namespace {

using Variables = std::map<std::string, std::string>;

ReadOptions read_from(const Variables& variables) {
  return read_suite_options([&variables](const char* name) -> std::optional<std::string> {
    const auto it = variables.find(name);
    if (it == variables.end()) return std::nullopt;
    return it->second;
  });
}

TEST(SuiteOptions, NothingSetGivesTheDefaults) {
  const ReadOptions read = read_from({});
  EXPECT_TRUE(read.problems.empty());
  EXPECT_FALSE(read.options.keep_failed_sandboxes);
  EXPECT_FALSE(read.options.in_process);
  EXPECT_EQ(read.options.record_folder, std::nullopt);
  EXPECT_EQ(read.options.run_ceiling, std::chrono::seconds(60));
  EXPECT_TRUE(read.options.confine_tool_runs);
}

// Confinement is on unless turned off: empty and 1 leave it on.
TEST(SuiteOptions, ConfineIsOnUnlessZero) {
  const std::pair<const char*, bool> rows[] = {{"1", true}, {"", true}, {"0", false}};
  for (const auto& [value, on] : rows) {
    const ReadOptions read = read_from({{"KELO_SUITE_CONFINE", value}});
    EXPECT_TRUE(read.problems.empty()) << value;
    EXPECT_EQ(read.options.confine_tool_runs, on) << value;
  }
  EXPECT_EQ(read_from({{"KELO_SUITE_WRITABLE", "/tmp/seen \xd0\xb6"}}).options.also_writable,
            platform::path_from_utf8("/tmp/seen \xd0\xb6"));
  EXPECT_EQ(read_from({{"KELO_SUITE_WRITABLE", ""}}).options.also_writable, std::nullopt);
}

// Each value the suite knows, and what it sets.
TEST(SuiteOptions, KnownValuesSetTheirOption) {
  struct Row {
    Variables variables;
    bool keep;
    bool in_process;
    std::optional<std::string> record;
    std::optional<std::chrono::seconds> ceiling;
  };
  using std::chrono::seconds;
  const Row rows[] = {
      {{{"KELO_SUITE_KEEP", "1"}}, true, false, {}, seconds(60)},
      {{{"KELO_SUITE_KEEP", "0"}}, false, false, {}, seconds(60)},
      {{{"KELO_SUITE_KEEP", ""}}, false, false, {}, seconds(60)},
      {{{"KELO_SUITE_IN_PROCESS", "1"}}, false, true, {}, seconds(60)},
      {{{"KELO_SUITE_IN_PROCESS", "0"}}, false, false, {}, seconds(60)},
      {{{"KELO_SUITE_RECORD", "/tmp/rec \xd0\xb6"}},
       false,
       false,
       "/tmp/rec \xd0\xb6",
       seconds(60)},
      // An empty folder is no folder: nothing is recorded.
      {{{"KELO_SUITE_RECORD", ""}}, false, false, {}, seconds(60)},
      {{{"KELO_SUITE_RUN_LIMIT", "1"}}, false, false, {}, seconds(1)},
      {{{"KELO_SUITE_RUN_LIMIT", "86400"}}, false, false, {}, seconds(86400)},
      {{{"KELO_SUITE_RUN_LIMIT", "0"}}, false, false, {}, std::nullopt},
      {{{"KELO_SUITE_KEEP", "1"}, {"KELO_SUITE_RUN_LIMIT", "5"}}, true, false, {}, seconds(5)},
  };
  for (const Row& row : rows) {
    const ReadOptions read = read_from(row.variables);
    const std::string label = testing::PrintToString(row.variables);
    EXPECT_TRUE(read.problems.empty()) << label << ": " << testing::PrintToString(read.problems);
    EXPECT_EQ(read.options.keep_failed_sandboxes, row.keep) << label;
    EXPECT_EQ(read.options.in_process, row.in_process) << label;
    EXPECT_EQ(read.options.record_folder,
              row.record ? std::optional(platform::path_from_utf8(*row.record)) : std::nullopt)
        << label;
    EXPECT_EQ(read.options.run_ceiling, row.ceiling) << label;
  }
}

// A value the suite does not know is never taken for another: it is named,
// word for word, with what the variable accepts.
TEST(SuiteOptions, UnknownValuesAreNamed) {
  const std::pair<Variables, std::string> rows[] = {
      {{{"KELO_SUITE_KEEP", "true"}},
       "KELO_SUITE_KEEP must be 1 (on), or 0 or empty (off), got 'true'"},
      {{{"KELO_SUITE_IN_PROCESS", "yes"}},
       "KELO_SUITE_IN_PROCESS must be 1 (on), or 0 or empty (off), got 'yes'"},
      {{{"KELO_SUITE_KEEP", " 1"}},
       "KELO_SUITE_KEEP must be 1 (on), or 0 or empty (off), got ' 1'"},
      {{{"KELO_SUITE_CONFINE", "off"}},
       "KELO_SUITE_CONFINE must be 1 or empty (on), or 0 (off), got 'off'"},
  };
  for (const auto& [variables, message] : rows) {
    EXPECT_EQ(read_from(variables).problems, std::vector<std::string>{message});
  }
  for (const char* value : {"5s", "", "-1", "86401", "1.5", " 5", "99999999999999999999"}) {
    EXPECT_EQ(read_from({{"KELO_SUITE_RUN_LIMIT", value}}).problems,
              std::vector<std::string>{std::string("KELO_SUITE_RUN_LIMIT must be a whole number of "
                                                   "seconds up to 86400 (0: no ceiling), got '") +
                                       value + "'"})
        << value;
  }
}

TEST(SuiteOptions, EveryProblemIsNamedInTheListsOrder) {
  const ReadOptions read = read_from({{"KELO_SUITE_CONFINE", "no"},
                                      {"KELO_SUITE_RUN_LIMIT", "x"},
                                      {"KELO_SUITE_IN_PROCESS", "2"},
                                      {"KELO_SUITE_KEEP", "on"}});
  ASSERT_EQ(read.problems.size(), 4u);
  EXPECT_TRUE(read.problems[0].starts_with("KELO_SUITE_KEEP "));
  EXPECT_TRUE(read.problems[1].starts_with("KELO_SUITE_IN_PROCESS "));
  EXPECT_TRUE(read.problems[2].starts_with("KELO_SUITE_RUN_LIMIT "));
  EXPECT_TRUE(read.problems[3].starts_with("KELO_SUITE_CONFINE "));
}

TEST(SuiteOptions, ScopedOptionsAreInForceWhileTheyLive) {
  ASSERT_FALSE(suite_options().keep_failed_sandboxes);
  {
    SuiteOptions options;
    options.keep_failed_sandboxes = true;
    options.run_ceiling = std::chrono::seconds(1);
    const ScopedSuiteOptions scoped(options);
    EXPECT_TRUE(suite_options().keep_failed_sandboxes);
    EXPECT_EQ(suite_options().run_ceiling, std::chrono::seconds(1));
  }
  EXPECT_FALSE(suite_options().keep_failed_sandboxes);
  EXPECT_EQ(suite_options().run_ceiling, kDefaultRunCeiling);
}

}  // namespace
}  // namespace suite
