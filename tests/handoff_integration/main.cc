// Entry of the suite: hands the case table to GoogleTest, which reads the
// command line, selects, runs and reports the cases, and tells each case's
// beginning and end to those who listen to the case events: the
// supervisor's report, the case's record and, when asked for, the recorder.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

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

// What the case's end added to its last failure message (CaseTest): the
// record of the case keeps the failure as the case raised it.
std::string g_added_to_failure;

// A case begins when GoogleTest starts it and ends once its result is
// final, failures of its end and a skip included.
class CaseAnnouncer : public testing::EmptyTestEventListener {
 public:
  void OnTestStart(const testing::TestInfo& info) override {
    g_added_to_failure.clear();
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
      std::string_view message = part.message();
      if (!g_added_to_failure.empty() && message.ends_with(g_added_to_failure)) {
        message.remove_suffix(g_added_to_failure.size());
      }
      said.message += message;
    }
    suite::announce_case_ends(said);
  }
};

// Runs one descriptor. An ignored case is skipped with its reason unless
// disabled tests were asked for; a CaseFailure thrown by a helper becomes
// the case's failure message.
//
// The failures of the body are held back until the case's end is known,
// then reported at once with the way back to them (the repro lines of its
// runs, what it left running, what it kept) added to the last: so the
// failure message in GoogleTest's XML and JSON reports, which CI shows,
// carries what the terminal shows under it.
class CaseTest : public testing::Test {
 public:
  CaseTest(const suite::CaseDescriptor& descriptor, suite::CaseRecord& record)
      : descriptor_(descriptor), record_(record) {}

  void TestBody() override {
    if (descriptor_.ignore && !GTEST_FLAG_GET(also_run_disabled_tests)) {
      GTEST_SKIP() << descriptor_.ignore_reason;
    }
    testing::TestPartResultArray held;
    std::exception_ptr thrown;
    suite::CaseRecord::Ending ending;
    {
      const testing::ScopedFakeTestPartResultReporter holding(
          testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &held);
      try {
        descriptor_.body();
      } catch (const suite::CaseFailure& failure) {
        fail(suite::printable(failure.what()));
      } catch (...) {
        thrown = std::current_exception();
      }
      if (!thrown) {
        // The case's end: what it left running, its sandboxes, and the way
        // back to a failure. A sandbox that cannot be removed fails the
        // case. Everything here may carry what the tool wrote or named,
        // which must not reach the terminal as control characters.
        ending = record_.finish(failed(held));
        for (const std::string& error : ending.removal_errors) {
          fail("sandbox not removed: " + suite::printable_line(error));
        }
      }
    }
    if (thrown) {
      // Said before GoogleTest reports what was thrown.
      report(held, {});
      record_.finish_unreported(true);
      std::rethrow_exception(thrown);
    }
    std::string notes = suite::printable(ending.notes);
    // Said with every failure: the suite cannot tell whether a write the
    // confinement refused is what made the case fail.
    if (failed(held) && suite::tool_runs_confined()) notes += suite::kConfinedNote;
    if (failed(held) && !notes.empty()) {
      if (notes.ends_with('\n')) notes.pop_back();
      g_added_to_failure = "\n" + notes;
      notes.clear();
    }
    report(held, g_added_to_failure);
    std::cout << notes << std::flush;
  }

 private:
  // A failure of the case as a whole, reported where the case is defined.
  void fail(const std::string& message) const {
    ADD_FAILURE_AT(descriptor_.source->file, descriptor_.source->line) << message;
  }

  static bool failed(const testing::TestPartResultArray& parts) {
    for (int i = 0; i < parts.size(); ++i) {
      if (parts.GetTestPartResult(i).failed()) return true;
    }
    return false;
  }

  // Reports the held failures and skips as they were raised, `added` after
  // the last failure's message.
  static void report(const testing::TestPartResultArray& parts, const std::string& added) {
    int last = -1;
    for (int i = 0; i < parts.size(); ++i) {
      if (parts.GetTestPartResult(i).failed()) last = i;
    }
    for (int i = 0; i < parts.size(); ++i) {
      const testing::TestPartResult& part = parts.GetTestPartResult(i);
      if (part.type() == testing::TestPartResult::kSuccess) continue;
      const std::string message = part.message() + (i == last ? added : std::string());
      testing::internal::AssertHelper(part.type(), part.file_name(), part.line_number(),
                                      message.c_str()) = testing::Message();
    }
  }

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
    testing::RegisterTest(
        "handoff_integration", std::string(descriptor.name).c_str(), nullptr, nullptr,
        descriptor.source->file, descriptor.source->line,
        [&descriptor, &record]() -> CaseTest* { return new CaseTest(descriptor, record); });
  }
  return RUN_ALL_TESTS();
}
