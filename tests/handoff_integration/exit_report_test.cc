// How a run's end reads where a person sees it: the run line of a failing
// case, an assertion's message, and the record. On Windows a status code
// must read as one (0xC0000135, DLL not found), never as -1073741515.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "case_end/repro.h"
#include "driver.h"
#include "kelo_bin.h"
#include "record/run_line.h"
#include "text/text.h"

namespace suite {
namespace {

struct Row {
  const char* code;  // as the probe's "exit" takes it
  const char* said;  // in the run line and the assertion message
};

#ifdef _WIN32
constexpr Row kRows[] = {
    {"3221225781", "exit code 0xC0000135 (DLL not found)"},
    {"3221225477", "exit code 0xC0000005 (access violation)"},
    {"2147483648", "exit code 2147483648 (-2147483648)"},
    {"3", "exit 3"},
};
#else
constexpr Row kRows[] = {{"3", "exit 3"}};
#endif

TEST(ExitReportTest, ARunsEndReadsAsTheSystemNamesIt) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.code);
    const ToolRun run = require_run(ToolCommand(kelo_bin()).arg("exit").arg(row.code).output(),
                                    "failed to run the probe");
    EXPECT_EQ(testing::PrintToString(exit_of(run)), row.said);
    EXPECT_EQ(exit_text(run), row.said);
    const std::string repro = repro_line({}, 1, run_ending(run), {});
    EXPECT_TRUE(contains(repro, std::string("# run 1: ") + row.said + " after ")) << repro;

    const nlohmann::ordered_json line =
        run_record(1, ToolCommand(kelo_bin()).request(), run, {}, PathPlaceholders(), {});
    EXPECT_EQ(line["exit"], std::stoll(row.code)) << line.dump();
    EXPECT_EQ(line["signal"], nullptr) << line.dump();
  }
}

}  // namespace
}  // namespace suite
