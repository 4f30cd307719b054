// What happens in a case, told once: a case begins and ends, a sandbox is
// made and is gone, a tool run begins and has ended. The places where these
// happen (the entry, the driver, the temporary folders) announce them here;
// whoever has to know (the supervisor's report, the recorder, the case's
// record) listens, registered once by the suite's entry.
//
// The case under way is known here and nowhere else: listeners keep what
// they gather about it, never their own idea of which case runs.
//
// Announcing is safe from any thread; listeners are called one at a time,
// in the order they were registered, and may announce in turn.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "process/subprocess.h"

namespace suite {

// The case under way: its suite's name, its own, and a number no other case
// of this process has (a handle made in one case can tell it from a later
// one).
struct CurrentCase {
  std::string suite;
  std::string name;
  std::uint64_t serial = 0;
};

enum class CaseOutcome { kPassed, kFailed, kSkipped };

// How a case ended: its outcome and its failure or skip messages, one after
// the other.
struct CaseResult {
  CaseOutcome outcome = CaseOutcome::kPassed;
  std::string message;
};

// One tool run that has ended.
struct RunEnded {
  const ProcessRequest& request;
  const RunOutcome& outcome;
  std::chrono::nanoseconds duration;
};

// Overrides what it needs to hear; the rest is ignored.
class CaseListener {
 public:
  virtual ~CaseListener() = default;
  virtual void case_begins(const CurrentCase& /*now*/) {}
  // Told while the case is still the current one.
  virtual void case_ends(const CaseResult& /*result*/) {}
  virtual void sandbox_made(const std::filesystem::path& /*sandbox*/) {}
  // Removed, or kept on purpose: no longer the suite's to remove.
  virtual void sandbox_gone(const std::filesystem::path& /*sandbox*/) {}
  virtual void run_begins(const ProcessRequest& /*request*/) {}
  virtual void run_ended(const RunEnded& /*run*/) {}
};

// Listeners registered for this object's lifetime (null entries are
// skipped); they hear every event announced meanwhile.
class Listening {
 public:
  explicit Listening(std::initializer_list<CaseListener*> listeners);
  Listening(const Listening&) = delete;
  Listening& operator=(const Listening&) = delete;
  ~Listening();

 private:
  std::vector<CaseListener*> listeners_;
};

void announce_case_begins(std::string_view suite_name, std::string_view case_name);
void announce_case_ends(const CaseResult& result);
void announce_sandbox_made(const std::filesystem::path& sandbox);
void announce_sandbox_gone(const std::filesystem::path& sandbox);
void announce_run_begins(const ProcessRequest& request);
void announce_run_ended(const RunEnded& run);

// The case under way, or nothing before the first case, between cases and
// after the last.
std::optional<CurrentCase> current_case();

// The sandboxes made in the case under way and not gone yet, in the order
// they were made; nothing between cases.
std::vector<std::filesystem::path> sandboxes_of_current_case();

// The HOME a run is given (its last override of it), or empty: the sandbox
// the run belongs to.
std::string home_of(const ProcessRequest& request);

// A case from its beginning to its end, for programs that run cases
// without the suite's entry (unit tests): begins when made, ends as passed
// when dropped.
class CaseScope {
 public:
  CaseScope(std::string_view suite_name, std::string_view case_name);
  CaseScope(const CaseScope&) = delete;
  CaseScope& operator=(const CaseScope&) = delete;
  ~CaseScope();
};

}  // namespace suite
