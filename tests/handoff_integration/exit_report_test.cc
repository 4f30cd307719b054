// How a run's end reads where a person sees it: the run line of a failing
// case, an assertion's message, and the record. On Windows a status code
// must read as one (0xC0000135, DLL not found), never as -1073741515.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "case_end/repro.h"
#include "driver.h"
#include "kelo_bin.h"
#include "record/run_line.h"
#include "text/text.h"

namespace suite {
namespace {

struct Row {
  const char* command;  // the probe's "exit" (a code) or "signal" (POSIX: raise it)
  const char* number;
  const char* said;  // in the run line and the assertion message
  const char* code;  // where a case's message shows the number
};

#ifdef _WIN32
constexpr Row kRows[] = {
    {"exit", "3221225781", "exit code 0xC0000135 (DLL not found)", "0xC0000135 (DLL not found)"},
    {"exit", "3221225477", "exit code 0xC0000005 (access violation)",
     "0xC0000005 (access violation)"},
    {"exit", "2147483648", "exit code 2147483648 (-2147483648)", "2147483648 (-2147483648)"},
    {"exit", "3", "exit 3", "3"},
};
#else
// A signal's number alone is not what anyone reads in a failure: it is
// named wherever the end is shown.
constexpr Row kRows[] = {
    {"exit", "3", "exit 3", "3"},
    {"signal", "6", "killed by SIGABRT (exit -6)", "-6 (killed by SIGABRT)"},
    {"signal", "15", "killed by SIGTERM (exit -15)", "-15 (killed by SIGTERM)"},
};
#endif

TEST(ExitReportTest, ARunsEndReadsAsTheSystemNamesIt) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(std::string(row.command) + " " + row.number);
    const ToolRun run =
        require_run(ToolCommand(kelo_bin()).arg(row.command).arg(row.number).output(),
                    "failed to run the probe");
    EXPECT_EQ(testing::PrintToString(exit_of(run)), row.said);
    EXPECT_EQ(code_text(run), row.code);
    const std::string repro = repro_line({}, 1, run_ending(run), {});
    EXPECT_TRUE(contains(repro, std::string("# run 1: ") + row.said + " after ")) << repro;

    const nlohmann::ordered_json line =
        run_record(1, ToolCommand(kelo_bin()).request(), run, {}, PathPlaceholders(), {});
    const bool by_signal = std::string_view(row.command) == "signal";
    EXPECT_EQ(line["exit"],
              by_signal ? nlohmann::ordered_json() : nlohmann::ordered_json(std::stoll(row.number)))
        << line.dump();
    EXPECT_EQ(line["signal"],
              by_signal ? nlohmann::ordered_json(std::stoll(row.number)) : nlohmann::ordered_json())
        << line.dump();
  }
}

}  // namespace
}  // namespace suite
