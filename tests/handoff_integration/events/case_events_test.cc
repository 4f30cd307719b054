// The case events: every listener hears each event, in the order they were
// registered, with the case under way known to all of them and to no one
// once it has ended.
#include "events/case_events.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace suite {
namespace {

// Writes down what it hears, and what the current case was when it heard
// it.
class Log : public CaseListener {
 public:
  // Both logs of a test write into the same vector, which therefore shows the order across
  // listeners and must outlive them.
  Log(std::string name, std::vector<std::string>& heard) : name_(std::move(name)), heard_(heard) {}

  void case_begins(const CurrentCase& now) override {
    note("begins " + now.suite + "." + now.name + " #" + std::to_string(now.serial));
  }
  void case_ends(const CaseResult& result) override {
    // The outcome is written as its enum number: 1 for failed, 2 for skipped.
    note("ends " + std::to_string(static_cast<int>(result.outcome)) + " " + result.message);
  }
  void sandbox_made(const std::filesystem::path& sandbox) override {
    note("made " + sandbox.generic_string());
    // A listener may announce in turn; the others hear it at once.
    if (sandbox == "/tmp/passing-on") announce_sandbox_gone(sandbox);
  }
  void sandbox_gone(const std::filesystem::path& sandbox) override {
    note("gone " + sandbox.generic_string());
  }
  void run_begins(const ProcessRequest& request) override {
    note("run " + request.program.generic_string());
  }
  void run_ended(const RunEnded& run) override {
    // std::get throws if the outcome holds a start error, so this log only suits runs that did
    // start.
    note("ended " + run.request.program.generic_string() + " " +
         std::to_string(std::get<ToolRun>(run.outcome).exit_code));
  }

 private:
  void note(const std::string& what) {
    // Asks while the announcing call still holds the lock on this thread, which works only because
    // the mutex is recursive.
    const std::optional<CurrentCase> now = current_case();
    heard_.push_back(name_ + ": " + what + (now ? " [in " + now->name + "]" : " [between]"));
  }

  std::string name_;
  std::vector<std::string>& heard_;
};

TEST(CaseEvents, EveryListenerHearsEachEventInOrderWithTheCaseUnderWay) {
  std::vector<std::string> heard;
  Log a("a", heard);
  Log b("b", heard);
  ProcessRequest request;
  request.program = "/bin/kelo";
  ToolRun run;
  run.exit_code = 4;
  const RunOutcome outcome = run;
  std::uint64_t serial = 0;
  {
    // The null entry between the two must be skipped without disturbing their order: a hears
    // first, then b.
    const Listening listening({&a, nullptr, &b});
    announce_sandbox_made("/tmp/before");
    announce_case_begins("Suite", "one");
    // Read rather than assumed to be 1, since the counter is shared by the whole process and other
    // tests may have begun cases before.
    serial = current_case()->serial;
    announce_run_begins(request);
    announce_run_ended(RunEnded{request, outcome, {}});
    // Both logs announce the sandbox gone on hearing of it. While a handles "made", its nested
    // announcement reaches a and b, so b hears "gone" before "made"; then b's own announcement
    // reaches both again. That gives six entries, with "gone" heard twice by each.
    announce_sandbox_made("/tmp/passing-on");
    announce_case_ends(CaseResult{CaseOutcome::kFailed, "why"});
    announce_case_ends(CaseResult{});  // no case under way: nobody is told
    EXPECT_FALSE(current_case());
    announce_case_begins("Suite", "two");
    // The ignored second end used up no number, so the next case follows directly.
    EXPECT_EQ(current_case()->serial, serial + 1);
    // With an empty message the note keeps its separating space, hence the two spaces in the
    // expected "ends 2  [in two]".
    announce_case_ends(CaseResult{CaseOutcome::kSkipped, ""});
  }
  announce_sandbox_made("/tmp/after");  // nobody listens any more
  const std::string one = " [in one]";
  EXPECT_EQ(heard, (std::vector<std::string>{
                       "a: made /tmp/before [between]",
                       "b: made /tmp/before [between]",
                       "a: begins Suite.one #" + std::to_string(serial) + one,
                       "b: begins Suite.one #" + std::to_string(serial) + one,
                       "a: run /bin/kelo" + one,
                       "b: run /bin/kelo" + one,
                       "a: ended /bin/kelo 4" + one,
                       "b: ended /bin/kelo 4" + one,
                       "a: made /tmp/passing-on" + one,
                       "a: gone /tmp/passing-on" + one,
                       "b: gone /tmp/passing-on" + one,
                       "b: made /tmp/passing-on" + one,
                       "a: gone /tmp/passing-on" + one,
                       "b: gone /tmp/passing-on" + one,
                       "a: ends 1 why" + one,
                       "b: ends 1 why" + one,
                       "a: begins Suite.two #" + std::to_string(serial + 1) + " [in two]",
                       "b: begins Suite.two #" + std::to_string(serial + 1) + " [in two]",
                       "a: ends 2  [in two]",
                       "b: ends 2  [in two]",
                   }));
}

TEST(CaseEvents, ARunsHomeIsItsLastHomeOverride) {
  ProcessRequest request;
  EXPECT_EQ(home_of(request), "");
  // HOME is set to /a and then /b, so /b wins; HOMEX comes last but must not count, as the name
  // has to match exactly.
  request.env_overrides = {{"HOME", "/a"}, {"ZIB_HOME", "/z"}, {"HOME", "/b"}, {"HOMEX", "/c"}};
  EXPECT_EQ(home_of(request), "/b");
}

}  // namespace
}  // namespace suite
