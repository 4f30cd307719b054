// Entry of the suite: hands the case table to GoogleTest, which reads the
// command line, selects, runs and reports the cases.
#include <gtest/gtest.h>

#include <iostream>
#include <optional>
#include <string>

#include "case_end/case_processes.h"
#include "case_end/case_record.h"
#include "case_end/keep_option.h"
#include "case_table.h"
#include "failure.h"
#include "platform/console.h"
#include "record/case_recording.h"
#include "supervisor/report.h"
#include "supervisor/supervisor.h"
#include "text.h"

namespace {

// Runs one descriptor. An ignored case is skipped with its reason unless
// disabled tests were asked for; a CaseFailure thrown by a helper becomes
// the case's failure message.
class CaseTest : public testing::Test {
 public:
  explicit CaseTest(const suite::CaseDescriptor& descriptor) : descriptor_(descriptor) {}

  void TestBody() override {
    if (descriptor_.ignore && !GTEST_FLAG_GET(also_run_disabled_tests)) {
      GTEST_SKIP() << descriptor_.ignore_reason;
    }
    suite::tell_supervisor(suite::Report::kCase,
                           std::string("handoff_integration.") + std::string(descriptor_.name));
    suite::CaseRecord record;
    try {
      descriptor_.body();
    } catch (const suite::CaseFailure& failure) {
      ADD_FAILURE() << suite::printable(failure.what());
    }
    // The case's end: what it left running, its sandboxes, and the way
    // back to a failure. A sandbox that cannot be removed fails the case.
    // Everything here may carry what the tool wrote or named, which must
    // not reach the terminal as control characters.
    const suite::CaseRecord::Ending ending = record.finish(HasFailure());
    std::cout << suite::printable(ending.notes) << std::flush;
    for (const std::string& error : ending.removal_errors) {
      ADD_FAILURE() << "sandbox not removed: " << suite::printable_line(error);
    }
  }

 private:
  const suite::CaseDescriptor& descriptor_;
};

}  // namespace

int main(int argc, char** argv) {
  // Until main returns, in the supervisor and the worker alike.
  const platform::Utf8Console console;
  if (const std::optional<int> status = suite::supervise(argc, argv)) return *status;
  if (const std::string problem = suite::keep_option_problem(); !problem.empty()) {
    std::cerr << "handoff_integration: " << problem << "\n";
    return 2;
  }
  testing::InitGoogleTest(&argc, argv);
  suite::record_cases_if_asked();  // KELO_SUITE_RECORD only (record/)
  if (const std::string limitation = suite::keep_descendants_in_reach(); !limitation.empty()) {
    std::cout << limitation << std::flush;
  }
  for (const suite::CaseDescriptor& descriptor : suite::case_table()) {
    testing::RegisterTest("handoff_integration", std::string(descriptor.name).c_str(), nullptr,
                          nullptr, __FILE__, __LINE__,
                          [&descriptor]() -> CaseTest* { return new CaseTest(descriptor); });
  }
  return RUN_ALL_TESTS();
}
