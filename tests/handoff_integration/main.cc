// Entry of the suite: hands the case table to GoogleTest, which reads the
// command line, selects, runs and reports the cases, and tells each case's
// beginning and end to those who listen to the case events: the
// supervisor's report, the case's record and, when asked for, the recorder.
#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "case_end/case_processes.h"
#include "case_end/case_record.h"
#include "case_table.h"
#include "confine/confined_run.h"
#include "events/case_events.h"
#include "kelo_bin.h"
#include "options/suite_options.h"
#include "platform/console.h"
#include "record/case_recording.h"
#include "record/tool_identity.h"
#include "supervisor/report.h"
#include "supervisor/supervisor.h"
#include "text/failure.h"
#include "text/text.h"

namespace {

// A case begins when GoogleTest starts it and ends once its result is
// final, failures of its end and a skip included.
class CaseAnnouncer : public testing::EmptyTestEventListener {
 public:
  void OnTestStart(const testing::TestInfo& info) override {
    suite::announce_case_begins(info.test_suite_name(), info.name());
  }

  void OnTestEnd(const testing::TestInfo& info) override {
    const testing::TestResult& result = *info.result();
    suite::CaseResult said;
    said.outcome = result.Skipped()  ? suite::CaseOutcome::kSkipped
                   : result.Failed() ? suite::CaseOutcome::kFailed
                                     : suite::CaseOutcome::kPassed;
    for (int i = 0; i < result.total_part_count(); ++i) {
      const testing::TestPartResult& part = result.GetTestPartResult(i);
      if (!part.failed() && !part.skipped()) continue;
      if (!said.message.empty()) said.message += "\n";
      said.message += part.message();
    }
    suite::announce_case_ends(said);
  }
};

// Runs one descriptor. An ignored case is skipped with its reason unless
// disabled tests were asked for; a CaseFailure thrown by a helper becomes
// the case's failure message.
class CaseTest : public testing::Test {
 public:
  CaseTest(const suite::CaseDescriptor& descriptor, suite::CaseRecord& record)
      : descriptor_(descriptor), record_(record) {}

  void TestBody() override {
    if (descriptor_.ignore && !GTEST_FLAG_GET(also_run_disabled_tests)) {
      GTEST_SKIP() << descriptor_.ignore_reason;
    }
    try {
      descriptor_.body();
    } catch (const suite::CaseFailure& failure) {
      ADD_FAILURE() << suite::printable(failure.what());
    } catch (...) {
      // Said before GoogleTest reports what was thrown.
      record_.finish_unreported(true);
      throw;
    }
    // The case's end: what it left running, its sandboxes, and the way
    // back to a failure. A sandbox that cannot be removed fails the case.
    // Everything here may carry what the tool wrote or named, which must
    // not reach the terminal as control characters.
    const suite::CaseRecord::Ending ending = record_.finish(HasFailure());
    std::cout << suite::printable(ending.notes);
    if (HasFailure() && suite::tool_runs_confined()) std::cout << suite::kConfinedNote;
    std::cout << std::flush;
    for (const std::string& error : ending.removal_errors) {
      ADD_FAILURE() << "sandbox not removed: " << suite::printable_line(error);
    }
  }

 private:
  const suite::CaseDescriptor& descriptor_;
  suite::CaseRecord& record_;
};

}  // namespace

int main(int argc, char** argv) {
  // Until main returns, in the supervisor and the worker alike.
  const platform::Utf8Console console;
  // The options first, in the supervisor and the worker alike: a value the
  // suite does not know stops it before anything runs.
  if (const std::optional<int> status = suite::take_options_from_environment(std::cerr)) {
    return *status;
  }
  if (const std::optional<int> status = suite::supervise(argc, argv)) return *status;
  testing::InitGoogleTest(&argc, argv);
  // A log says first what it is the result of. A list of the cases is read
  // by programs (CTest's discovery), and tests nothing.
  if (!GTEST_FLAG_GET(list_tests)) {
    std::cout << suite::tool_identity_lines(suite::kelo_bin()) << std::flush;
  }
  suite::SupervisorReport report;
  suite::CaseRecord record;
  const std::unique_ptr<suite::CaseRecorder> recorder = suite::recorder_if_asked(suite::kelo_bin());
  const suite::Listening listening({&report, &record, recorder.get()});
  testing::UnitTest::GetInstance()->listeners().Append(new CaseAnnouncer);
  if (const std::string limitation = suite::keep_descendants_in_reach(); !limitation.empty()) {
    std::cout << limitation << std::flush;
  }
  if (const std::string notice = suite::confinement_notice(); !notice.empty()) {
    std::cout << notice << std::flush;
  }
  for (const suite::CaseDescriptor& descriptor : suite::case_table()) {
    testing::RegisterTest("handoff_integration", std::string(descriptor.name).c_str(), nullptr,
                          nullptr, __FILE__, __LINE__, [&descriptor, &record]() -> CaseTest* {
                            return new CaseTest(descriptor, record);
                          });
  }
  return RUN_ALL_TESTS();
}
